/*
 * Parses the arguments in order while the constructor runs and keeps the outcome in the members
 * that the getters read. Each argument loses its prefix and is then handled as a bare flag or as a
 * name with a value, depending on whether it holds an equals sign. The first failure leaves a text
 * in m_strError and ends the parse, and that text is also what marks the line invalid. Usage works
 * apart from this and only builds the help text.
 */
#include "base/CommandLine.h"

#include <wx/filename.h>

namespace KvDownloader {

CommandLine::CommandLine(const std::vector<wxString>& arguments, const wxArrayString& languageCodes,
                         const wxString& prefix) {
    for (const wxString& argument : arguments) {
        // Options taken before the bad argument stay set, so a caller has to check IsValid before
        // using the other getters.
        if (!Take(argument, languageCodes, prefix)) {
            return;
        }
    }
}

wxString CommandLine::OptionPrefix() {
#ifdef __WINDOWS__
    return "/";
#else
    return "--";
#endif
}

bool CommandLine::Take(const wxString& argument, const wxArrayString& languageCodes,
                       const wxString& prefix) {
    wxString rest;
    // A bare prefix such as "--" leaves rest empty and is refused here, before any name lookup.
    if (!argument.StartsWith(prefix, &rest) || rest.empty()) {
        m_strError = "Unknown argument: " + argument;
        return false;
    }
    // The split is at the first equals sign, so "dir=/opt/a=b" gives the name "dir" and the value
    // "/opt/a=b". Only the name is lowercased; a path keeps its case.
    const int equals = rest.Find('=');
    if (equals == wxNOT_FOUND) {
        if (TakeFlag(rest.Lower())) {
            return true;
        }
    } else if (TakeValue(rest.Left(equals).Lower(), rest.Mid(equals + 1), languageCodes)) {
        return true;
    }
    // A known option with a bad value has already set a more exact error, which must survive. The
    // general text covers the rest, including "--quiet=1" and a bare "--lang", since flags and
    // valued options are looked up separately.
    if (m_strError.empty()) {
        m_strError = "Unknown option: " + argument;
    }
    return false;
}

bool CommandLine::TakeFlag(const wxString& name) {
    if (name == "quiet") {
        return SetMode(Mode::kQuiet);
    }
    if (name == "passive") {
        return SetMode(Mode::kPassive);
    }
    if (name == "notelemetry") {
        m_bNoTelemetry = true;
        return true;
    }
    if (name == "?" || name == "help") {
        m_bHelp = true;
        return true;
    }
    return false;
}

bool CommandLine::TakeValue(const wxString& name, const wxString& value,
                            const wxArrayString& languageCodes) {
    if (name == "lang") {
        for (const wxString& code : languageCodes) {
            if (code.IsSameAs(value, false)) {
                // Stores the table's spelling, not the typed one: "EN" matches a listed "en" and
                // is kept as "en".
                m_strLanguage = code;
                return true;
            }
        }
        m_strError = "Unknown language: " + value;
        return false;
    }
    if (name == "dir" || name == "log") {
        // A relative folder would depend on where the deployment tool happens to start us.
        if (value.empty() || !wxFileName(value).IsAbsolute()) {
            m_strError = "Not an absolute path: " + name + "=" + value;
            return false;
        }
        (name == "dir" ? m_strInstallDir : m_strLogCopy) = value;
        return true;
    }
    return false;
}

bool CommandLine::SetMode(Mode mode) {
    // Repeating the same mode is accepted; only a change from quiet to passive or back fails,
    // whichever comes first.
    if (m_mode != Mode::kInteractive && m_mode != mode) {
        m_strError = "Only one of quiet and passive can be given";
        return false;
    }
    m_mode = mode;
    return true;
}

wxString CommandLine::Usage(const wxArrayString& languageCodes, const wxString& prefix) {
    wxString codes;
    for (const wxString& code : languageCodes) {
        codes << (codes.empty() ? "" : ", ") << code;
    }
    wxString text;
    text << "Usage: PilvoInstaller [options]\n\n"
         << "  " << prefix << "quiet         Install without any window. Choosing this mode "
         << "accepts the licence agreement.\n"
         << "  " << prefix << "passive       Show only the installation's progress; ask "
         << "nothing. Choosing this mode accepts the licence agreement.\n"
         << "  " << prefix << "lang=CODE     The installation's language: " << codes << ".\n"
         << "  " << prefix << "dir=PATH      The installation folder (an absolute path).\n"
         << "  " << prefix << "log=FILE      Also write the installer's log to FILE.\n"
         << "  " << prefix << "notelemetry   Send no usage data.\n"
         << "  " << prefix << "?, " << prefix << "help  Show this text.\n\n"
         << "Exit codes: 0 installed, 1 cancelled by the user, 2 bad command line, "
         << "3 the product is running, 4 another installer is running, 5 not enough disk "
         << "space, 6 the folder cannot be written, 7 the package address could not be "
         << "obtained, 8 the download failed, 9 the package failed verification, 10 the "
         << "package's own installation failed, 11 elevation declined.\n";
    return text;
}

}  // namespace KvDownloader
