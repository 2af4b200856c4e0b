#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

namespace KvDownloader {

// The administrator's command line: options "<prefix>name" or "<prefix>name=value", the same
// names on every system, only the prefix differs ("/" on Windows, "--" elsewhere). Names are
// matched without regard to case. Anything it does not know makes the whole line invalid.
class CommandLine {
public:
    enum class Mode { kInteractive, kPassive, kQuiet };

    // arguments without the program's own name; languageCodes the codes lang= accepts.
    CommandLine(const std::vector<wxString>& arguments, const wxArrayString& languageCodes,
                const wxString& prefix = OptionPrefix());

    // This system's prefix.
    static wxString OptionPrefix();
    // What the options are and what each exit code means.
    static wxString Usage(const wxArrayString& languageCodes,
                          const wxString& prefix = OptionPrefix());

    bool IsValid() const { return m_strError.empty(); }
    // Why the line is invalid, naming the argument.
    const wxString& GetError() const { return m_strError; }

    Mode GetMode() const { return m_mode; }
    bool IsUnattended() const { return m_mode != Mode::kInteractive; }
    bool WantsHelp() const { return m_bHelp; }
    bool IsTelemetryOff() const { return m_bNoTelemetry; }
    // Empty when not given. The language code as the table spells it.
    const wxString& GetLanguage() const { return m_strLanguage; }
    const wxString& GetInstallDir() const { return m_strInstallDir; }
    const wxString& GetLogCopy() const { return m_strLogCopy; }

private:
    bool Take(const wxString& argument, const wxArrayString& languageCodes, const wxString& prefix);
    bool TakeFlag(const wxString& name);
    bool TakeValue(const wxString& name, const wxString& value, const wxArrayString& languageCodes);
    bool SetMode(Mode mode);

    Mode m_mode = Mode::kInteractive;
    bool m_bHelp = false;
    bool m_bNoTelemetry = false;
    wxString m_strLanguage;
    wxString m_strInstallDir;
    wxString m_strLogCopy;
    wxString m_strError;
};

}  // namespace KvDownloader
