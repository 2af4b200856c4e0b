#include <gtest/gtest.h>

#include <wx/filefn.h>

#include "ui/SettingRules.h"

using namespace KvDownloader;
using namespace KvDownloader::SettingRules;

TEST(SettingRules, NamesLongerThanFortyCharactersBreakAfterTheFortieth) {
    const wxString forty(40, 'a');
    EXPECT_EQ(forty, BreakLongName(forty));
    EXPECT_EQ(forty + "\nbcdef", BreakLongName(forty + "bcdef"));
    EXPECT_EQ("Setup.exe", BreakLongName("Setup.exe"));
    // Characters, not bytes: a name of 41 non-ASCII letters breaks before the last one.
    const wxString wide(41, wxUniChar(0x00E4));
    EXPECT_EQ(wide.Left(40) + "\n" + wxString(wxUniChar(0x00E4)), BreakLongName(wide));
}

TEST(SettingRules, NoticeNamesTheExecutableAtEveryPlaceholder) {
    const wxString name = "PilvoSetup_0123456789_0123456789_012345678.exe";  // 46 characters
    EXPECT_EQ("move PilvoSetup_0123456789_0123456789_0123456\n78.exe away",
              DiskSpaceNotice("move pilvo%packname1 away", name));
    EXPECT_EQ("a x.exe b x.exe", DiskSpaceNotice("a pilvo%packname1 b pilvo%packname1", "x.exe"));
}

TEST(SettingRules, FolderGetsOneSeparatorAndTheAppName) {
    const wxString sep(wxFILE_SEP_PATH);
    EXPECT_EQ(sep + "Pilvo", ComposeInstallFolder(sep, "Pilvo"));
    EXPECT_EQ(sep + "data" + sep + "Pilvo", ComposeInstallFolder(sep + "data", "Pilvo"));
    EXPECT_EQ(sep + "data" + sep + "Pilvo", ComposeInstallFolder(sep + "data" + sep, "Pilvo"));
}

TEST(SettingRules, SpinnerCyclesThroughFourFramesStartingWithTheFirst) {
    const int expected[] = {1, 2, 3, 4, 1, 2};
    for (int counter = 1; counter <= 6; ++counter) {
        EXPECT_EQ(expected[counter - 1], SpinnerFrameFor(counter)) << counter;
    }
}
