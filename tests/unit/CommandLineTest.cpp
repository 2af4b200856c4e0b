/*
 * Checks how a list of arguments becomes either a set of install options or an error text. Each
 * case builds a CommandLine from the arguments, the known language codes and the option prefix,
 * then asks IsValid before reading the options or the error. The prefix is passed in, so both
 * systems' spellings are tested on one machine. Usage is static and takes the same codes and
 * prefix, without any arguments to parse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/CommandLine.h"

using KvDownloader::CommandLine;
using Mode = CommandLine::Mode;

namespace {

// The mixed case and the underscore in es_Es matter: the tests expect a code back exactly as
// spelled here, whatever case was typed.
wxArrayString Codes() {
    wxArrayString codes;
    for (const char* code : {"en", "fr", "es_Es", "zh-Hant", "pt-br", "ar"}) {
        codes.Add(code);
    }
    return codes;
}

struct Accepted {
    std::vector<wxString> args;
    Mode mode;
    bool help;
    bool noTelemetry;
    const char* lang;
    const char* dir;
    const char* log;
};

struct Refused {
    std::vector<wxString> args;
    // Text that must occur somewhere in the error, so the wording around it can change without
    // breaking the case.
    const char* errorPart;
};

}  // namespace

TEST(CommandLine, AcceptsEachOptionWithEitherPrefix) {
    const std::vector<Accepted> cases = {
        {{}, Mode::kInteractive, false, false, "", "", ""},
        {{"--quiet"}, Mode::kQuiet, false, false, "", "", ""},
        {{"--QUIET", "--quiet"}, Mode::kQuiet, false, false, "", "", ""},
        {{"--passive", "--notelemetry"}, Mode::kPassive, false, true, "", "", ""},
        {{"--help"}, Mode::kInteractive, true, false, "", "", ""},
        {{"--quiet", "--?"}, Mode::kQuiet, true, false, "", "", ""},
        // Language codes in any case come back as the table spells them.
        {{"--lang=ZH-hant"}, Mode::kInteractive, false, false, "zh-Hant", "", ""},
        {{"--lang=es_es", "--quiet"}, Mode::kQuiet, false, false, "es_Es", "", ""},
        // Everything after the first "=" is the value, spaces and "=" included.
        {{"--dir=/opt/My Apps/a=b", "--log=/tmp/x.log"},
         Mode::kInteractive,
         false,
         false,
         "",
         "/opt/My Apps/a=b",
         "/tmp/x.log"},
    };
    for (const Accepted& c : cases) {
        const CommandLine line(c.args, Codes(), "--");
        // front() on an empty vector is undefined, and the first case has no arguments, so it gets
        // a label of its own.
        const wxString shown = c.args.empty() ? wxString("(none)") : c.args.front();
        SCOPED_TRACE(shown.utf8_string());
        ASSERT_TRUE(line.IsValid()) << line.GetError();
        EXPECT_EQ(c.mode, line.GetMode());
        // Quiet and passive both count as unattended; asking for help does not change the mode.
        EXPECT_EQ(c.mode != Mode::kInteractive, line.IsUnattended());
        EXPECT_EQ(c.help, line.WantsHelp());
        EXPECT_EQ(c.noTelemetry, line.IsTelemetryOff());
        EXPECT_EQ(c.lang, line.GetLanguage());
        EXPECT_EQ(c.dir, line.GetInstallDir());
        EXPECT_EQ(c.log, line.GetLogCopy());
    }
    // The same names behind the other system's prefix.
    const CommandLine windows({"/Quiet", "/lang=ar", "/notelemetry", "/?"}, Codes(), "/");
    ASSERT_TRUE(windows.IsValid()) << windows.GetError();
    EXPECT_EQ(Mode::kQuiet, windows.GetMode());
    EXPECT_EQ("ar", windows.GetLanguage());
    EXPECT_TRUE(windows.IsTelemetryOff());
    EXPECT_TRUE(windows.WantsHelp());
}

TEST(CommandLine, RefusesWhatItDoesNotKnowNamingTheArgument) {
    // Repeating --quiet is accepted in the test above, but --quiet together with --passive is
    // refused, since they name different modes.
    const std::vector<Refused> cases = {
        {{"--silent"}, "--silent"},
        {{"--quiet", "extra"}, "extra"},
        {{"/quiet"}, "/quiet"},  // the other system's prefix
        {{"-quiet"}, "-quiet"},
        {{"--"}, "--"},
        {{"--quiet=yes"}, "--quiet=yes"},
        {{"--lang"}, "--lang"},
        {{"--lang=xx"}, "xx"},
        {{"--lang="}, "language"},
        {{"--dir="}, "dir="},
        {{"--dir=relative/path"}, "relative/path"},
        {{"--log=x.log"}, "x.log"},
        {{"--quiet", "--passive"}, "quiet and passive"},
        // Help does not excuse a bad argument beside it.
        {{"--help", "--bogus"}, "--bogus"},
    };
    for (const Refused& c : cases) {
        const CommandLine line(c.args, Codes(), "--");
        // back() needs at least one argument, so a case added here must not have an empty list.
        SCOPED_TRACE(c.args.back().utf8_string());
        EXPECT_FALSE(line.IsValid());
        EXPECT_NE(wxNOT_FOUND, line.GetError().Find(c.errorPart)) << line.GetError();
    }
}

TEST(CommandLine, UsageNamesEveryOptionTheLanguagesAndTheExitCodes) {
    const wxString usage = CommandLine::Usage(Codes(), "/");
    // The entry "es_Es, zh-Hant" holds only if the codes are listed in the order given and joined
    // by a comma and a space.
    for (const char* part :
         {"/quiet", "/passive", "/lang=", "/dir=", "/log=", "/notelemetry", "/?", "/help",
          "es_Es, zh-Hant", "licence agreement", "11 elevation declined"}) {
        EXPECT_NE(wxNOT_FOUND, usage.Find(part)) << part;
    }
}
