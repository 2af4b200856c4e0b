/*
 * Checks the setting page by driving it with real clicks and answered dialogs: its layout, the
 * language list, the folder choice with its disk space checks, the wait for the package address
 * and the ways to quit. Disk space and the folder dialog are replaced by functions the tests
 * supply. The package address is kept for the life of the process, so the tests about waiting for
 * it skip themselves once it is known, while those that need an enabled "Install" fetch it first.
 * The base fixture removes whatever windows a test leaves open.
 */
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "base/KvAppExit.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "common/TestMain.h"
#include "download/DownloaderManager.h"
#include "filemanager/ConfigManager.h"
#include "gui/PageTest.h"
#include "gui/UserInput.h"
#include "ui/AgreementFrame.h"
#include "ui/InstallFrame.h"
#include "ui/KvButton.h"
#include "ui/KvListBox.h"
#include "ui/KvMessageBox.h"
#include "ui/KvProgressBar.h"
#include "ui/KvStaticTextHighFont.h"
#include "ui/KvTextCtrlWithArrow.h"
#include "ui/PageDialogs.h"
#include "ui/SettingFrame.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

class SettingFrameTest : public PageTest {
protected:
    // Done here and not at the end of a test, because a failed ASSERT leaves the test early. The
    // queries may refer to locals of the test, so the query goes before the base class pumps
    // events again.
    void TearDown() override {
        SettingFrame::SetDiskSpaceQuery(nullptr);
        PageTest::TearDown();
    }
};

}  // namespace

TEST_F(SettingFrameTest, GeometryInBothDirections) {
    // Only the widths and the close button's x depend on the direction; the other numbers below
    // hold for both languages.
    const struct {
        int language;
        int titleWidth, labelWidth, boxWidth;
        int closeX;
    } table[] = {
        {kEnglish, 501, 501, 501, 778},
        {kArabic, 525, 525, 503, 24},
    };
    for (const auto& row : table) {
        SettingFrame* page = OpenPage<SettingFrame>(row.language);
        EXPECT_EQ(wxSize(826, 576), page->GetClientSize());
        EXPECT_EQ(wxRect(299, 56, row.titleWidth, 50), Rect(page->GetTitleText()));
        EXPECT_EQ(wxRect(299, 186, row.labelWidth, 30), Rect(page->GetLanguageLabel()));
        EXPECT_EQ(wxRect(299, 216, row.boxWidth, 30), Rect(page->GetLanguageBox()));
        EXPECT_EQ(wxRect(299, 302, row.labelWidth, 30), Rect(page->GetLocationLabel()));
        EXPECT_EQ(wxRect(299, 332, row.boxWidth, 30), Rect(page->GetPathBox()));
        // The list covers y 245 to 514 and so lies over the location label at 302 and the path box
        // at 332, but ends above the buttons at 520.
        EXPECT_EQ(wxRect(298, 245, 500, 270), Rect(page->GetLanguageList()));
        EXPECT_EQ(wxRect(724, 520, 77, 30), Rect(page->GetInstallButton()));
        EXPECT_EQ(wxRect(627, 520, 78, 30), Rect(page->GetCancelButton()));
        EXPECT_EQ(wxPoint(row.closeX, 16), page->GetCloseButton()->GetPosition());
        EXPECT_FALSE(page->GetLanguageList()->IsShown());
        EXPECT_EQ(row.language == kArabic, page->GetLanguageBox()->IsRightToLeft());
        // Destroyed within the loop, so that two setting pages are not open side by side.
        page->Destroy();
        KvTest::PumpEvents(20);
    }
}

TEST_F(SettingFrameTest, JapaneseTextsComeFromTheTable) {
    SettingFrame* page = OpenPage<SettingFrame>(kJapanese);
    // TableText reads the table without the language manager, so a wrong lookup there cannot hide
    // itself by giving the same wrong text twice.
    EXPECT_EQ(TableText("Welcome to Pilvo", kJapanese), page->GetTitleText()->GetLabel());
    EXPECT_EQ(TableText("Select the installation language for the software", kJapanese),
              page->GetLanguageLabel()->GetLabel());
    EXPECT_EQ(TableText("Installation Location", kJapanese), page->GetLocationLabel()->GetLabel());
    EXPECT_EQ(TableText("Install", kJapanese), page->GetInstallButton()->GetLabel());
    EXPECT_EQ(TableText("Cancel", kJapanese), page->GetCancelButton()->GetLabel());
    // The box names the language in its own script, so the expected text is written out here.
    EXPECT_EQ(wxString::FromUTF8("日本語"), page->GetLanguageBox()->GetValue());
}

TEST_F(SettingFrameTest, LanguageBoxOpensAndClosesTheList) {
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    Release(page->GetLanguageBox());
    EXPECT_TRUE(page->GetLanguageList()->IsShown());
    // The open list takes the place of the location label and the path box, so these are hidden
    // until it closes.
    EXPECT_FALSE(page->GetPathBox()->IsShown());
    EXPECT_FALSE(page->GetLocationLabel()->IsShown());
    Release(page->GetLanguageBox());
    EXPECT_FALSE(page->GetLanguageList()->IsShown());
    EXPECT_TRUE(page->GetPathBox()->IsShown());
    EXPECT_TRUE(page->GetLocationLabel()->IsShown());
}

// Picking Arabic stores it at once but leaves this page as it is; the install page opens
// mirrored.
TEST_F(SettingFrameTest, PickingArabicMirrorsOnlyTheInstallPage) {
    FetchHeldPackageAddress();  // "Install" takes clicks only once the address is known
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    const wxRect titleBefore = Rect(page->GetTitleText());
    Release(page->GetLanguageBox());
    KvListBox* list = page->GetLanguageList();
    // The selection is set and the event then sent by hand. ProcessEvent returns after the
    // handlers have run, so the checks can follow without pumping.
    list->SetSelection(kArabic);
    wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
    selected.SetEventObject(list);
    selected.SetInt(kArabic);
    list->GetEventHandler()->ProcessEvent(selected);

    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(wxString::FromUTF8("العربية"), page->GetLanguageBox()->GetValue());
    EXPECT_EQ(kArabic, ConfigManager::GetInstance()->GetLanguageIndex());
    // The stored language is Arabic by now, yet the title keeps its place and its English text.
    EXPECT_EQ(titleBefore, Rect(page->GetTitleText()));
    EXPECT_FALSE(page->GetLanguageBox()->IsRightToLeft());
    EXPECT_EQ(TableText("Welcome to Pilvo", kEnglish), page->GetTitleText()->GetLabel());

    Click(page->GetInstallButton());
    InstallFrame* install = FindShown<InstallFrame>();
    // Comes before the ASSERT, so the held download is stopped even if the install page is missing
    // and the test ends there.
    DownloaderManager::GetInstance()->StopDownload();
    ASSERT_NE(nullptr, install);
    EXPECT_FALSE(page->IsShown());
    EXPECT_EQ(wxPoint(548, 505), install->GetStatusText()->GetPosition());
    EXPECT_TRUE(install->GetProgressBar()->IsReversed());
    // In the English label the action stands before the colon, as in "Installing : 100%"; here it
    // is expected after it. Trim(false) strips the spaces on the left side.
    EXPECT_EQ(TableText("Downloading", kArabic) + "...",
              install->GetStatusText()->GetLabel().AfterFirst(':').Trim(false));
}

// "Install" waits, disabled, until the agreement page's request has brought the package
// address.
TEST_F(SettingFrameTest, InstallWaitsForThePackageAddress) {
    // A test that ran earlier in the same process may have fetched the address, and then there is
    // no wait to observe.
    if (!ConfigManager::GetInstance()->GetDownloadURL().empty()) {
        GTEST_SKIP() << "the address is already known in this process";
    }
    UseLanguage(kEnglish);
    new AgreementFrame("Pilvo");  // starts the requests
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    EXPECT_TRUE(page->IsWaitingForUrl());
    EXPECT_FALSE(page->GetInstallButton()->IsEnabled());
    // The result is not needed here: the checks below fail if the wait has run out.
    KvTest::PumpUntil([page] { return !page->IsWaitingForUrl(); }, 10000);
    EXPECT_FALSE(ConfigManager::GetInstance()->GetDownloadURL().empty());
    EXPECT_FALSE(page->IsWaitingForUrl());
    EXPECT_TRUE(page->GetInstallButton()->IsEnabled());
}

// The address can never come (here: an answer that is no JSON, after the agreement page has
// gone): the setting page shows the final-failure notice instead of waiting for ever.
TEST_F(SettingFrameTest, AnAddressThatFailedForGoodEndsTheWait) {
    if (!ConfigManager::GetInstance()->GetDownloadURL().empty()) {
        GTEST_SKIP() << "the address is already known in this process";
    }
    LocalVendor& vendor = LocalVendor::Shared();
    // The status is 200, so it is the body that makes the request fail.
    ASSERT_TRUE(vendor.Script("/v1/app/get_software",
                              {LocalVendor::Answer(200, "package_url = not json")}));
    UseLanguage(kEnglish);
    AgreementFrame* agreement = new AgreementFrame("Pilvo");  // starts the requests
    // Takes the agreement page out of the exchange, so that the setting page is the one to report
    // the failure.
    ConfigManager::GetInstance()->DetachFrame(agreement);
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    ASSERT_TRUE(page->IsWaitingForUrl());
    int exits = 0;
    // The handler counts into a local, so it is taken away again below before the test ends.
    SetExitHandler([&] { ++exits; });
    // The page's wait timer finds the failure and asks; OK ends the program.
    wxTEST_DIALOG(
        {
            for (int i = 0; i < 200 && exits == 0; ++i) {
                // 200 rounds of 50 ms allow about ten seconds; the first exit request ends the
                // loop sooner.
                KvTest::PumpEvents(50);
            }
        },
        ExpectBox(wxID_OK));
    SetExitHandler(nullptr);
    EXPECT_EQ(1, exits);
    EXPECT_FALSE(page->GetInstallButton()->IsEnabled());
}

// A roomy folder chosen before the address has come clears the red text but must not enable
// "Install" early: there would be nothing to download.
TEST_F(SettingFrameTest, RoomyFolderChosenWhileWaitingKeepsInstallDisabled) {
    if (!ConfigManager::GetInstance()->GetDownloadURL().empty()) {
        GTEST_SKIP() << "the address is already known in this process";
    }
    KvTest::TempFolder folder;
    const wxString chosen = wxString::FromUTF8(folder.Path());
    // Says yes just for paths under the chosen folder. The path the page opens with is refused,
    // which brings up the red text, while the chosen folder with the app name added still starts
    // with the same text and passes.
    SettingFrame::SetDiskSpaceQuery(
        [&](const wxString& path, int) { return path.StartsWith(chosen); });
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    // This test builds no agreement page and so starts no request that could end the wait halfway.
    ASSERT_TRUE(page->IsWaitingForUrl());
    ASSERT_TRUE(page->GetErrorText()->IsShown());

    PageDialogs::SetPathAnswer([&](wxDialog&) { return chosen; });
    Release(page->GetPathBox());
    // The folder check and the wait are separate conditions: the first is met now, the second
    // still keeps the button disabled.
    EXPECT_FALSE(page->GetErrorText()->IsShown());
    EXPECT_TRUE(page->IsWaitingForUrl());
    EXPECT_FALSE(page->GetInstallButton()->IsEnabled());
}

TEST_F(SettingFrameTest, ChosenFolderGetsTheAppNameAndIsCheckedForSpace) {
    KvTest::TempFolder folder;
    std::vector<std::pair<wxString, int>> asked;
    SettingFrame::SetDiskSpaceQuery([&](const wxString& path, int mib) {
        asked.emplace_back(path, mib);
        return true;
    });
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    // Drops what was asked while the page opened, so that the count below covers the folder choice
    // alone.
    asked.clear();
    const wxString chosen = wxString::FromUTF8(folder.Path());
    // The function gets the dialog that would have been shown, so its type and flags can be
    // checked before the path is returned.
    PageDialogs::SetPathAnswer([&](wxDialog& dialog) {
        auto* folderDialog = dynamic_cast<wxDirDialog*>(&dialog);
        EXPECT_TRUE(folderDialog && folderDialog->HasFlag(wxDD_DIR_MUST_EXIST));
        return chosen;
    });
    Release(page->GetPathBox());
    const wxString expected = chosen + "/Pilvo";
    // The app name is added as a last folder: "/tmp/x" becomes "/tmp/x/Pilvo". The box and the
    // configuration must agree on it.
    EXPECT_EQ(expected, page->GetPathBox()->GetValue());
    EXPECT_EQ(expected, ConfigManager::GetInstance()->GetInstallPath());
    // One question for one choice, about the full path and not the bare folder, with 3072 MiB as
    // the space needed.
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(expected, asked[0].first);
    EXPECT_EQ(3072, asked[0].second);

    // An empty answer must leave the old path alone and not turn into "/Pilvo".
    PageDialogs::SetPathAnswer([](wxDialog&) { return wxString(); });  // cancelled
    Release(page->GetPathBox());
    EXPECT_EQ(expected, page->GetPathBox()->GetValue());
}

TEST_F(SettingFrameTest, TooLittleSpaceForTheFolderShowsTheRedTextAndGreysInstall) {
    // Refuses just the 3072 MiB asked for the folder, so the page finds the shortage as it opens,
    // without a click.
    SettingFrame::SetDiskSpaceQuery([](const wxString&, int mib) { return mib != 3072; });
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    EXPECT_TRUE(page->GetErrorText()->IsShown());
    EXPECT_EQ("Insufficient disk space", page->GetErrorText()->GetValue());
    EXPECT_FALSE(page->GetInstallButton()->IsEnabled());
}

TEST_F(SettingFrameTest, TooLittleSpaceForTheInstallerNamesItAndOkQuits) {
    wxString notice;
    // Refuses just the 1024 MiB asked for the installer. The folder's 3072 MiB pass, so "Install"
    // is enabled at first and the shortage comes up on the click.
    SettingFrame::SetDiskSpaceQuery([](const wxString&, int mib) { return mib != 1024; });
    FetchPackageAddress();  // "Install" takes clicks only once the address is known
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    ASSERT_TRUE(page->GetInstallButton()->IsEnabled());
    // Click returns after the box has been answered, so the exit request can be checked at once.
    wxTEST_DIALOG(Click(page->GetInstallButton()), ExpectBox(wxID_OK));
    EXPECT_EQ(1, ExitRequests());
    EXPECT_EQ(nullptr, FindShown<InstallFrame>());
}

TEST_F(SettingFrameTest, QuitPathsAskFirstAndContinueKeepsThePage) {
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    // In this box wxID_OK means going on and wxID_CANCEL means quitting. In the notice about disk
    // space above, OK is the answer that quits.
    wxTEST_DIALOG(page->Close(), ExpectBox(wxID_OK));
    wxTEST_DIALOG(Click(page->GetCancelButton()), ExpectBox(wxID_OK));
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(0, ExitRequests());
    wxTEST_DIALOG(Click(page->GetCancelButton()), ExpectBox(wxID_CANCEL));
    EXPECT_EQ(1, ExitRequests());
    // Waits up to two seconds for the event. Finding exactly one after three attempts shows that
    // the two answered with "Continue" reported no leave.
    const auto leaves = Events("screen_leave", 1);
    ASSERT_EQ(1u, leaves.size());
    EXPECT_EQ("welcome_page", leaves[0]["$properties"]["screen_name"].asString());
}

// Real pointer input: a press on the background closes an open list and still drags the page.
TEST_F(SettingFrameTest, BackgroundPressClosesTheListAndDragsThePage) {
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    page->Move(wxPoint(100, 100));
    Release(page->GetLanguageBox());
    ASSERT_TRUE(page->GetLanguageList()->IsShown());
    // Read back after the move and not taken as (100, 100), since the window may have been placed
    // elsewhere.
    const wxPoint before = page->GetPosition();
    // The list's parent is the page's background. The point (500, 140) is bare: the title ends at
    // y 105 and the language label starts at 186. Dragging by (40, 30) takes a page at (100, 100)
    // to (140, 130).
    KvTest::UserInput::Drag(page->GetLanguageList()->GetParent(), wxPoint(500, 140),
                            wxPoint(40, 30));
    EXPECT_FALSE(page->GetLanguageList()->IsShown());
    EXPECT_TRUE(page->GetPathBox()->IsShown());
    EXPECT_EQ(before + wxPoint(40, 30), page->GetPosition());
}
