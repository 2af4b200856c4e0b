/*
 * Pins the rules behind the install page that need no window: breaking long names, filling in the
 * disk space notice, composing the folder, choosing the spinner frame and placing the two buttons.
 */
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include "ui/SettingRules.h"

using namespace KvDownloader;
using namespace KvDownloader::SettingRules;

TEST(SettingRules, NamesLongerThanFortyCharactersBreakAfterTheFortieth) {
    const wxString forty(40, 'a');
    EXPECT_EQ(forty, BreakLongName(forty));
    // Exactly forty characters stay on one line; the break comes only when something follows the
    // fortieth.
    EXPECT_EQ(forty + "\nbcdef", BreakLongName(forty + "bcdef"));
    EXPECT_EQ("Setup.exe", BreakLongName("Setup.exe"));
    // Characters, not bytes: a name of 41 non-ASCII letters breaks before the last one.
    const wxString wide(41, wxUniChar(0x00E4));
    EXPECT_EQ(wide.Left(40) + "\n" + wxString(wxUniChar(0x00E4)), BreakLongName(wide));
}

TEST(SettingRules, NoticeNamesTheExecutableAtEveryPlaceholder) {
    const wxString name = "PilvoSetup_0123456789_0123456789_012345678.exe";  // 46 characters
    // The name is broken before it is inserted, so the count of forty starts at the name and not
    // at the start of the sentence.
    EXPECT_EQ("move PilvoSetup_0123456789_0123456789_0123456\n78.exe away",
              DiskSpaceNotice("move pilvo%packname1 away", name));
    EXPECT_EQ("a x.exe b x.exe", DiskSpaceNotice("a pilvo%packname1 b pilvo%packname1", "x.exe"));
}

TEST(SettingRules, FolderGetsOneSeparatorAndTheAppName) {
    const wxString sep(wxFILE_SEP_PATH);
    // A folder that already ends in a separator, here the root itself, gets no second one.
    EXPECT_EQ(sep + "Pilvo", ComposeInstallFolder(sep, "Pilvo"));
    EXPECT_EQ(sep + "data" + sep + "Pilvo", ComposeInstallFolder(sep + "data", "Pilvo"));
    EXPECT_EQ(sep + "data" + sep + "Pilvo", ComposeInstallFolder(sep + "data" + sep, "Pilvo"));
}

// The counter starts at 1, not 0, and the fifth step is back at frame 1.
TEST(SettingRules, SpinnerCyclesThroughFourFramesStartingWithTheFirst) {
    const int expected[] = {1, 2, 3, 4, 1, 2};
    for (int counter = 1; counter <= 6; ++counter) {
        EXPECT_EQ(expected[counter - 1], SpinnerFrameFor(counter)) << counter;
    }
}

// The right edge of "Install" stays at 801. Its width is the label plus 34, at least 77: a label
// of 44 gives 78 and moves the left edge to 723. "Cancel" takes its label plus 12, at least 78, so
// 69 gives 81.
TEST(SettingRules, ButtonsKeepTheirPlacesUnlessALabelWouldNotFit) {
    const struct {
        int installLabel;
        int cancelLabel;
        wxRect install;
        wxRect cancel;
    } table[] = {
        // Labels that fit (with the spinner beside "Install") leave the design places.
        {40, 44, wxRect(724, 520, 77, 30), wxRect(627, 520, 78, 30)},
        {43, 66, wxRect(724, 520, 77, 30), wxRect(627, 520, 78, 30)},
        // A longer label widens its button to the left; "Cancel" keeps the gap of 19.
        {44, 44, wxRect(723, 520, 78, 30), wxRect(626, 520, 78, 30)},
        {78, 65, wxRect(689, 520, 112, 30), wxRect(592, 520, 78, 30)},
        {73, 69, wxRect(694, 520, 107, 30), wxRect(594, 520, 81, 30)},
    };
    for (const auto& row : table) {
        const wxRect install = InstallButtonRect(row.installLabel);
        EXPECT_EQ(row.install, install) << row.installLabel;
        // "Cancel" is placed from the computed "Install" rectangle, so that one must come first:
        // with "Install" at 694, its right edge is 694 - 19 = 675 and its left edge 675 - 81 =
        // 594.
        EXPECT_EQ(row.cancel, CancelButtonRect(row.cancelLabel, install)) << row.cancelLabel;
    }
}
