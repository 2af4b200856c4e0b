#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TempFolder.h"
#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "gui/PageTest.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "gui/UserInput.h"
#include "ui/AgreementFrame.h"
#include "ui/InstallFrame.h"
#include "ui/KvButton.h"
#include "ui/KvColours.h"
#include "ui/KvListBox.h"
#include "ui/KvMessageBox.h"
#include "ui/KvScrollBar.h"
#include "ui/KvTextCtrlWithArrow.h"
#include "ui/KvTextView.h"
#include "ui/PageDialogs.h"
#include "ui/SettingFrame.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

// A keyboard stop and the colour of the ring it shows when focused.
struct Stop {
    wxWindow* window;
    wxColour ring;
    std::string name;
};

// Whether the ring's colour shows along the window's left edge at half its height. The
// agreement text's ring is drawn on the panel just outside the text.
bool ShowsRing(const Stop& stop, bool outside) {
    wxWindow* window = stop.window;
    wxImage image;
    wxRect band;
    const int middle = window->GetSize().y / 2;
    if (outside) {
        image = ScreenGrab::Of(window->GetParent());
        band = wxRect(window->GetPosition().x - 6, window->GetPosition().y + middle, 6, 1);
    } else {
        image = ScreenGrab::Of(window);
        band = wxRect(0, middle, 7, 1);
    }
    return !ScreenGrab::Bounds(image, band, [&](const wxColour& c) {
                return ScreenGrab::Near(c, stop.ring, 40);
            }).IsEmpty();
}

class KeyboardTest : public PageTest {
protected:
    void TearDown() override {
        SettingFrame::SetDiskSpaceQuery(nullptr);
        PageTest::TearDown();
    }

    // Presses keys (Tab or shift+Tab) and checks that the focus lands on the expected stop
    // and that it alone shows its ring; saves what the page shows.
    static void ExpectStep(wxWindow* page, const std::string& keys, const std::vector<Stop>& stops,
                           size_t expected, const std::string& shot, wxWindow* outsideRing) {
        ASSERT_TRUE(UserInput::Key(keys));
        EXPECT_TRUE(
            PumpUntil([&] { return wxWindow::FindFocus() == stops[expected].window; }, 3000))
            << shot << ": " << keys << " should reach " << stops[expected].name;
        ScreenGrab::Save(ScreenGrab::Of(page), shot);
        for (size_t i = 0; i < stops.size(); ++i) {
            EXPECT_EQ(i == expected, ShowsRing(stops[i], stops[i].window == outsideRing))
                << shot << ": ring on " << stops[i].name;
        }
    }

    // From the stop that has the focus when the page opens, Tab goes once round the stops
    // and shift+Tab back again.
    static void ExpectRound(wxWindow* page, const std::vector<Stop>& stops, size_t start,
                            const std::string& name, wxWindow* outsideRing = nullptr) {
        ASSERT_TRUE(UserInput::FocusTopLevel(page));
        ASSERT_EQ(stops[start].window, wxWindow::FindFocus()) << name;
        const size_t n = stops.size();
        for (size_t step = 1; step <= n; ++step) {
            ExpectStep(page, "Tab", stops, (start + step) % n,
                       "Keyboard-" + name + "-tab" + std::to_string(step), outsideRing);
        }
        for (size_t step = 1; step <= n; ++step) {
            ExpectStep(page, "shift+Tab", stops, (start + n - step) % n,
                       "Keyboard-" + name + "-back" + std::to_string(step), outsideRing);
        }
    }

    static AgreementFrame* OpenAgreement(int language) {
        AgreementFrame* page = OpenPage<AgreementFrame>(language);
        EXPECT_TRUE(PumpUntil(
            [page] {
                return page->GetScroll().GetLineCount() ==
                       KvTextView::GetDisplayLineCount(page->GetTextCtrl());
            },
            5000));
        return page;
    }

    // A setting page whose "Install" can be pressed.
    static SettingFrame* OpenSetting(int language) {
        FetchPackageAddress();
        SettingFrame::SetDiskSpaceQuery([](const wxString&, int) { return true; });
        SettingFrame* page = OpenPage<SettingFrame>(language);
        EXPECT_TRUE(PumpUntil([page] { return page->GetInstallButton()->IsEnabled(); }, 5000));
        return page;
    }
};

}  // namespace

// The text, the buttons in the order the row reads, then the close button; each shows a ring
// while it has the focus. In Arabic the row reads from the right.
TEST_F(KeyboardTest, TabWalksTheAgreementPageInReadingOrderShowingTheRing) {
    for (const int language : {kEnglish, kArabic}) {
        AgreementFrame* page = OpenAgreement(language);
        const wxColour yellow = KvColours::AccentYellow();
        std::vector<Stop> buttons = {
            {page->GetPrintButton(), *wxWHITE, "Print"},
            {page->GetSaveButton(), *wxWHITE, "Save"},
            {page->GetDisagreeButton(), *wxWHITE, "Disagree"},
            {page->GetAgreeButton(), *wxBLACK, "I Agree"},
        };
        if (language == kArabic) {
            std::reverse(buttons.begin(), buttons.end());
        }
        std::vector<Stop> stops = {{page->GetTextCtrl(), yellow, "text"}};
        stops.insert(stops.end(), buttons.begin(), buttons.end());
        stops.push_back({page->GetCloseButton(), yellow, "close"});
        const size_t agree = language == kArabic ? 1 : 4;
        ExpectRound(page, stops, agree, "agreement-" + std::to_string(language),
                    page->GetTextCtrl());
        page->Destroy();
        PumpEvents(50);
    }
}

TEST_F(KeyboardTest, TabWalksTheSettingPageInReadingOrderShowingTheRing) {
    for (const int language : {kEnglish, kArabic}) {
        SettingFrame* page = OpenSetting(language);
        const wxColour yellow = KvColours::AccentYellow();
        std::vector<Stop> buttons = {
            {page->GetCancelButton(), *wxWHITE, "Cancel"},
            {page->GetInstallButton(), *wxBLACK, "Install"},
        };
        if (language == kArabic) {
            std::reverse(buttons.begin(), buttons.end());
        }
        std::vector<Stop> stops = {{page->GetLanguageBox(), yellow, "language"},
                                   {page->GetPathBox(), yellow, "folder"}};
        stops.insert(stops.end(), buttons.begin(), buttons.end());
        stops.push_back({page->GetCloseButton(), yellow, "close"});
        const size_t install = language == kArabic ? 2 : 3;
        ExpectRound(page, stops, install, "setting-" + std::to_string(language));
        page->Destroy();
        PumpEvents(50);
    }
}

// Page Down, End and Home move the text and the drawn bar; Space presses the focused
// button and Escape the close button, both asking before quitting.
TEST_F(KeyboardTest, AgreementKeysScrollTheTextAndAskBeforeQuitting) {
    AgreementFrame* page = OpenAgreement(kEnglish);
    ASSERT_TRUE(UserInput::FocusTopLevel(page));
    wxTextCtrl* text = page->GetTextCtrl();
    KvScrollBar* bar = page->GetScrollBar();
    const auto firstLine = [text] { return KvTextView::GetFirstVisibleLine(text); };
    ASSERT_EQ(0, firstLine());
    const int topThumb = bar->GetThumbTop();

    ASSERT_TRUE(UserInput::Key("Page_Down"));
    EXPECT_TRUE(PumpUntil([&] { return firstLine() >= 10; }, 3000)) << firstLine();
    const int pageThumb = bar->GetThumbTop();
    EXPECT_GT(pageThumb, topThumb);
    const int afterPage = firstLine();
    ASSERT_TRUE(UserInput::Key("End"));
    EXPECT_TRUE(PumpUntil([&] { return firstLine() > afterPage + 20; }, 3000)) << firstLine();
    ASSERT_TRUE(UserInput::Key("Home"));
    EXPECT_TRUE(PumpUntil([&] { return firstLine() == 0; }, 3000)) << firstLine();
    EXPECT_LE(bar->GetThumbTop(), topThumb);
    EXPECT_LT(bar->GetThumbTop(), pageThumb);

    // I Agree has the focus; shift+Tab reaches Disagree.
    ASSERT_TRUE(UserInput::Key("shift+Tab"));
    ASSERT_EQ(page->GetDisagreeButton(), wxWindow::FindFocus());
    wxTEST_DIALOG(EXPECT_TRUE(UserInput::Key("space")), ExpectBox(wxID_OK));
    wxTEST_DIALOG(EXPECT_TRUE(UserInput::Key("Escape")), ExpectBox(wxID_OK));
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(0, ExitRequests());
}

// Return on the text presses the page's main button.
TEST_F(KeyboardTest, AgreeByReturnOnTheTextOpensTheSettingPage) {
    AgreementFrame* page = OpenAgreement(kEnglish);
    ASSERT_TRUE(UserInput::FocusTopLevel(page));
    ASSERT_TRUE(UserInput::Key("Tab"));
    ASSERT_TRUE(UserInput::Key("Tab"));
    ASSERT_EQ(page->GetTextCtrl(), wxWindow::FindFocus());
    ASSERT_TRUE(UserInput::Key("Return"));
    EXPECT_TRUE(PumpUntil([] { return FindShown<SettingFrame>() != nullptr; }, 5000));
    EXPECT_FALSE(page->IsShown());
}

// The language box opens its list from the keyboard; arrows and letters move in it without
// choosing, Return chooses and Escape leaves the language as it was (and asks nothing).
TEST_F(KeyboardTest, TheLanguageListOpensMovesAndChoosesByKeys) {
    SettingFrame* page = OpenSetting(kEnglish);
    KvTextCtrlWithArrow* box = page->GetLanguageBox();
    KvListBox* list = page->GetLanguageList();
    ConfigManager* config = ConfigManager::GetInstance();
    const wxString english = box->GetValue();
    ASSERT_TRUE(UserInput::FocusTopLevel(page));
    ASSERT_TRUE(UserInput::Key("Tab"));
    ASSERT_TRUE(UserInput::Key("Tab"));
    ASSERT_EQ(box, wxWindow::FindFocus());

    ASSERT_TRUE(UserInput::Key("alt+Down"));
    ASSERT_TRUE(PumpUntil([&] { return list->IsShown() && list->HasFocus(); }, 3000));
    ASSERT_TRUE(UserInput::Key("Down"));
    EXPECT_EQ(1, list->GetSelection());
    // The moved row shows the ring.
    const wxRect row = list->GetItemRect(1);
    const wxImage shown = ScreenGrab::Of(list);
    ScreenGrab::Save(shown, "Keyboard-language-list");
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(shown, row.x + 1, row.y + row.height / 2),
                                 KvColours::AccentYellow(), 40));
    EXPECT_EQ(english, box->GetValue());
    EXPECT_EQ(kEnglish, config->GetLanguageIndex());
    ASSERT_TRUE(UserInput::Key("Escape"));
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(box, wxWindow::FindFocus());
    EXPECT_EQ(english, box->GetValue());
    EXPECT_TRUE(page->GetPathBox()->IsShown());

    // A letter moves to the next language whose name starts with it.
    int target = wxNOT_FOUND;
    for (size_t i = 1; i < list->GetItemCount() && target == wxNOT_FOUND; ++i) {
        const wxString name = list->GetString(i);
        if (!name.empty() && name[0] < 128 && wxIsalpha(name[0]) && name[0] != english[0]) {
            target = static_cast<int>(i);
        }
    }
    ASSERT_NE(wxNOT_FOUND, target);
    const wxString targetName = list->GetString(target);
    ASSERT_TRUE(UserInput::Key("F4"));
    ASSERT_TRUE(PumpUntil([&] { return list->IsShown(); }, 3000));
    ASSERT_TRUE(UserInput::Key(std::string(1, static_cast<char>(wxTolower(targetName[0])))));
    EXPECT_EQ(target, list->GetSelection());
    ASSERT_TRUE(UserInput::Key("Return"));
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(targetName, box->GetValue());
    EXPECT_EQ(target, config->GetLanguageIndex());
    EXPECT_EQ(box, wxWindow::FindFocus());
}

// Return on the folder box opens the folder dialog, and the choice shows in the box.
TEST_F(KeyboardTest, ReturnOnTheFolderBoxChoosesTheFolder) {
    TempFolder folder;
    SettingFrame* page = OpenSetting(kEnglish);
    PageDialogs::SetPathAnswer([&](wxDialog&) { return wxString::FromUTF8(folder.Path()); });
    ASSERT_TRUE(UserInput::FocusTopLevel(page));
    ASSERT_TRUE(UserInput::Key("shift+Tab"));
    ASSERT_TRUE(UserInput::Key("shift+Tab"));
    ASSERT_EQ(page->GetPathBox(), wxWindow::FindFocus());
    ASSERT_TRUE(UserInput::Key("Return"));
    EXPECT_EQ(wxString::FromUTF8(folder / "Pilvo"), page->GetPathBox()->GetValue());
}

// The quit box starts on Continue, the safe choice, which Return and Space press and which
// Escape means; Exit takes a Tab first.
TEST_F(KeyboardTest, TheQuitBoxStartsOnContinueAndEscapeStays) {
    const struct {
        int language;
        std::vector<std::string> keys;
        int result;
    } table[] = {
        {kEnglish, {"Return"}, wxID_OK},          {kEnglish, {"space"}, wxID_OK},
        {kEnglish, {"Escape"}, wxID_OK},          {kEnglish, {"Tab", "Return"}, wxID_CANCEL},
        {kArabic, {"Return"}, wxID_OK},           {kArabic, {"Escape"}, wxID_OK},
        {kArabic, {"Tab", "space"}, wxID_CANCEL},
    };
    TestFrame owner;
    for (const auto& row : table) {
        UseLanguage(row.language);
        const int buttons = KvMessageBox::kButtonsContinueExit;
        KvMessageBox box(owner.Frame(), wxEmptyString, PageDialogs::QuitTitle(), &buttons);
        bool ringShown = false;
        wxTimer act;
        act.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ASSERT_TRUE(UserInput::FocusTopLevel(&box));
            auto* focus = dynamic_cast<KvButton*>(wxWindow::FindFocus());
            ASSERT_TRUE(focus);
            // Continue is the blue one; its ring is in its white label's colour.
            ringShown = ShowsRing({focus, *wxWHITE, "Continue"}, false);
            for (const std::string& key : row.keys) {
                UserInput::Key(key);
            }
        });
        wxTimer giveUp;
        giveUp.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) { box.EndModal(-1); });
        act.StartOnce(300);
        giveUp.StartOnce(10000);
        EXPECT_EQ(row.result, box.ShowModal()) << row.language << " " << row.keys.back();
        EXPECT_TRUE(ringShown) << row.language;
    }
}

// The install page has no stops among its pictures and panels; Escape asks before quitting.
TEST_F(KeyboardTest, TheInstallPageTakesEscapeAndNoPanelTakesTheFocus) {
    FetchHeldPackageAddress();
    InstallFrame* page = OpenPage<InstallFrame>(kEnglish);
    ASSERT_TRUE(UserInput::FocusTopLevel(page));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(UserInput::Key("Tab"));
        wxWindow* focus = wxWindow::FindFocus();
        // Nothing inside the page's panel: the slides, their overlay and the bar only show.
        EXPECT_TRUE(focus == nullptr || focus == page || focus->GetParent() == page)
            << focus->GetName();
    }
    wxTEST_DIALOG(EXPECT_TRUE(UserInput::Key("Escape")), ExpectBox(wxID_OK));
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(0, ExitRequests());
}
