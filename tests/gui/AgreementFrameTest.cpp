#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "KvResources.h"
#include "common/ChildProcess.h"
#include "common/TempFolder.h"
#include "common/TestMain.h"
#include "gui/PageTest.h"
#include "ui/AgreementFrame.h"
#include "ui/KvButton.h"
#include "ui/KvMessageBox.h"
#include "ui/KvScrollBar.h"
#include "ui/KvTextView.h"
#include "ui/PageDialogs.h"
#include "ui/SettingFrame.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

class AgreementFrameTest : public PageTest {
protected:
    static void Mouse(wxWindow* window, wxEventType type, const wxPoint& at, bool leftDown) {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.SetPosition(at);
        event.SetLeftDown(leftDown);
        window->GetEventHandler()->ProcessEvent(event);
    }

    static void Wheel(wxWindow* window, int rotation) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(window);
        wheel.m_wheelRotation = rotation;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        window->GetEventHandler()->ProcessEvent(wheel);
    }
};

// Counts the toolkit's warnings and errors while it lives.
class ToolkitErrors : public wxLog {
public:
    ToolkitErrors() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~ToolkitErrors() override { wxLog::SetActiveTarget(m_previous); }
    int Count() const { return m_count; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Warning) {
            ++m_count;
        }
    }

private:
    wxLog* m_previous;
    int m_count = 0;
};

std::string EmbeddedBytes(const char* name) {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    FindResource(name, &data, &size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

TEST_F(AgreementFrameTest, GeometryInBothDirections) {
    const struct {
        int language;
        wxRect text, bar;
        int closeX;
    } table[] = {
        {kEnglish, wxRect(300, 106, 480, 350), wxRect(790, 106, 10, 350), 778},
        {kArabic, wxRect(320, 106, 480, 350), wxRect(300, 106, 10, 350), 24},
    };
    for (const auto& row : table) {
        AgreementFrame* page = OpenPage<AgreementFrame>(row.language);
        EXPECT_EQ(wxSize(826, 576), page->GetClientSize());
        EXPECT_EQ(row.text, Rect(page->GetTextCtrl())) << row.language;
        EXPECT_EQ(row.bar, Rect(page->GetScrollBar())) << row.language;
        EXPECT_EQ(wxPoint(row.closeX, 16), page->GetCloseButton()->GetPosition()) << row.language;
        EXPECT_EQ(56, page->GetTitleText()->GetPosition().y);
        EXPECT_TRUE(page->GetTitleText()->HasFlag(wxALIGN_CENTRE_VERTICAL));
        // Until the user scrolls, the thumb stays where the bar first draws it.
        EXPECT_EQ(2, page->GetScrollBar()->GetThumbTop()) << row.language;
        // The button row keeps its order in both directions, ending 24 pixels from the edge.
        const wxRect print = Rect(page->GetPrintButton());
        const wxRect save = Rect(page->GetSaveButton());
        const wxRect disagree = Rect(page->GetDisagreeButton());
        const wxRect agree = Rect(page->GetAgreeButton());
        EXPECT_EQ(520, agree.y);
        EXPECT_EQ(30, agree.height);
        EXPECT_EQ(299, print.x);
        EXPECT_EQ(print.GetRight() + 1 + 19, save.x);
        EXPECT_EQ(disagree.GetRight() + 1 + 19, agree.x);
        EXPECT_EQ(826 - 24, agree.GetRight() + 1);
        EXPECT_GE(print.width, 78);
        page->Destroy();
        KvTest::PumpEvents(20);
    }
}

TEST_F(AgreementFrameTest, ArabicTextRunsRightToLeft) {
    AgreementFrame* page = OpenPage<AgreementFrame>(kArabic);
    wxTextCtrl* text = page->GetTextCtrl();
    EXPECT_TRUE(text->HasFlag(wxTE_RIGHT));
    EXPECT_EQ(wxLayout_RightToLeft, text->GetLayoutDirection());
    const wxString value = text->GetValue();
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(wxString::npos, value.find('\r'));
    size_t start = 0;
    while (start < value.length()) {
        size_t end = value.find('\n', start);
        if (end == wxString::npos) {
            end = value.length();
        }
        const wxString line = value.substr(start, end - start);
        if (!line.empty()) {
            EXPECT_EQ(wxUniChar(0x202B), line[0]) << start;
            EXPECT_EQ(wxUniChar(0x202C), line.Last()) << start;
        }
        start = end + 1;
    }
}

TEST_F(AgreementFrameTest, JapaneseTextsComeFromTheTable) {
    AgreementFrame* page = OpenPage<AgreementFrame>(kJapanese);
    EXPECT_EQ(TableText("Licensing Agreement", kJapanese), page->GetTitleText()->GetLabel());
    EXPECT_EQ(TableText("Print", kJapanese), page->GetPrintButton()->GetLabel());
    EXPECT_EQ(TableText("Save", kJapanese), page->GetSaveButton()->GetLabel());
    EXPECT_EQ(TableText("Disagree", kJapanese), page->GetDisagreeButton()->GetLabel());
    EXPECT_EQ(TableText("I Agree", kJapanese), page->GetAgreeButton()->GetLabel());
    EXPECT_NE("Print", page->GetPrintButton()->GetLabel());
    EXPECT_EQ(wxString::FromUTF8(EmbeddedBytes("agreement/02_ja.txt")),
              page->GetTextCtrl()->GetValue() + "");
}

// A stand-in product program: "Pilvo.exe" is one of the names that block the installation.
TEST_F(AgreementFrameTest, AgreeWhileTheProductRunsShowsTheNoticeOncePerPress) {
    KvTest::TempFolder folder;
    const std::string fake = folder / "Pilvo.exe";
    KvTest::TempFolder::WriteFile(fake, KvTest::TempFolder::ReadFile("/bin/sleep"));
    chmod(fake.c_str(), 0755);
    KvTest::ChildProcess product({fake, "30"});
    ASSERT_TRUE(product.Started());
    KvTest::PumpEvents(100);

    AgreementFrame* page = OpenPage<AgreementFrame>(kEnglish);
    for (int press = 0; press < 2; ++press) {
        wxTEST_DIALOG(Click(page->GetAgreeButton()), ExpectBox(wxID_OK));
        EXPECT_TRUE(page->IsShown());
        EXPECT_TRUE(page->GetAgreeButton()->IsEnabled());
        EXPECT_EQ(nullptr, FindShown<SettingFrame>());
    }
    EXPECT_TRUE(Events("element_click", 0, 200).empty());
}

TEST_F(AgreementFrameTest, AgreeOpensTheSettingPageInItsPlace) {
    AgreementFrame* page = OpenPage<AgreementFrame>(kEnglish);
    page->Move(wxPoint(120, 90));
    const wxPoint where = page->GetPosition();
    Click(page->GetAgreeButton());
    KvTest::PumpEvents(50);
    SettingFrame* setting = FindShown<SettingFrame>();
    ASSERT_NE(nullptr, setting);
    EXPECT_EQ(where, setting->GetPosition());
    EXPECT_FALSE(page->IsShown());
    const auto clicks = Events("element_click", 1);
    ASSERT_EQ(1u, clicks.size());
    EXPECT_EQ("agree", clicks[0]["$properties"]["feature_name"].asString());
}

TEST_F(AgreementFrameTest, SavedArabicAgreementIsTheEmbeddedTextByteForByte) {
    KvTest::TempFolder folder;
    const std::string path = folder / "agreement.txt";
    AgreementFrame* page = OpenPage<AgreementFrame>(kArabic);
    int asked = 0;
    PageDialogs::SetPathAnswer([&](wxDialog& dialog) {
        ++asked;
        auto* save = dynamic_cast<wxFileDialog*>(&dialog);
        EXPECT_TRUE(save && save->HasFlag(wxFD_SAVE) && save->HasFlag(wxFD_OVERWRITE_PROMPT));
        EXPECT_EQ("(*.txt)|*.txt", save ? save->GetWildcard() : "");
        return wxString::FromUTF8(path);
    });
    Click(page->GetSaveButton());
    EXPECT_EQ(1, asked);
    // Compared as bytes: no byte-order mark, CR LF kept, no direction marks.
    const std::string saved = KvTest::TempFolder::ReadFile(path);
    const std::string embedded = EmbeddedBytes("agreement/13_ar.txt");
    EXPECT_TRUE(saved == embedded)
        << saved.size() << " bytes saved, " << embedded.size() << " embedded";
    EXPECT_EQ(std::string::npos, saved.find("\xE2\x80\xAB"));
}

// A cancelled dialog and a folder that does not exist both end quietly: no file, and no error
// handed to the toolkit, which would show it in a box of its own.
TEST_F(AgreementFrameTest, CancelledOrFailedSaveWritesNothingAndStaysSilent) {
    KvTest::TempFolder folder;
    const struct {
        std::string path;
        wxString answer;
    } table[] = {
        {folder / "agreement.txt", ""},
        {folder / "missing/agreement.txt", wxString::FromUTF8(folder / "missing/agreement.txt")},
    };
    AgreementFrame* page = OpenPage<AgreementFrame>(kEnglish);
    for (const auto& row : table) {
        PageDialogs::SetPathAnswer([&](wxDialog&) { return row.answer; });
        ToolkitErrors errors;
        Click(page->GetSaveButton());
        EXPECT_FALSE(KvTest::TempFolder::Exists(row.path)) << row.path;
        EXPECT_EQ(0, errors.Count()) << row.path;
    }
}

TEST_F(AgreementFrameTest, WheelMovesThePositionByOneAndTheTextBySystemLines) {
    AgreementFrame* page = OpenPage<AgreementFrame>(kEnglish);
    wxTextCtrl* text = page->GetTextCtrl();
    const AgreementScroll& scroll = page->GetScroll();
    ASSERT_GT(scroll.GetLineCount(), 100);  // wrapped lines, not paragraphs
    EXPECT_EQ(scroll.GetLineCount(), KvTextView::GetDisplayLineCount(text));
    EXPECT_EQ(350 / ((scroll.GetLineCount() + 19) / 20), page->GetScrollBar()->GetThumbSize());

    Wheel(text, -120);
    KvTest::PumpEvents(30);
    EXPECT_EQ(2, scroll.GetPosition());
    EXPECT_EQ(3, KvTextView::GetFirstVisibleLine(text));
    EXPECT_EQ(scroll.GetThumbTopForPosition(), page->GetScrollBar()->GetThumbTop());
    Wheel(page->GetScrollBar(), 120);
    Wheel(page->GetScrollBar(), 120);
    Wheel(page->GetScrollBar(), 120);  // at position 0 nothing moves
    KvTest::PumpEvents(30);
    EXPECT_EQ(0, scroll.GetPosition());
    EXPECT_EQ(0, KvTextView::GetFirstVisibleLine(text));
    EXPECT_EQ(0, page->GetScrollBar()->GetThumbTop());
}

TEST_F(AgreementFrameTest, QuitPathsAskFirstAndContinueKeepsThePage) {
    AgreementFrame* page = OpenPage<AgreementFrame>(kEnglish);
    wxTEST_DIALOG(Click(page->GetDisagreeButton()), ExpectBox(wxID_OK));
    wxTEST_DIALOG(page->Close(), ExpectBox(wxID_OK));
    KvTest::PumpEvents(50);
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(0, ExitRequests());
    EXPECT_TRUE(Events("screen_leave", 0, 300).empty());

    wxTEST_DIALOG(page->Close(), ExpectBox(wxID_CANCEL));
    EXPECT_EQ(1, ExitRequests());
    EXPECT_TRUE(page->IsShown());  // the close event itself was vetoed
    wxTEST_DIALOG(Click(page->GetDisagreeButton()), ExpectBox(wxID_CANCEL));
    EXPECT_EQ(2, ExitRequests());
    EXPECT_EQ(2u, Events("screen_leave", 2).size());
    std::vector<std::string> clicks;
    for (const auto& event : Events("element_click", 4)) {
        clicks.push_back(event["$properties"]["feature_name"].asString());
    }
    EXPECT_EQ((std::vector<std::string>{"disagree", "close", "close", "disagree"}), clicks);
}

TEST_F(AgreementFrameTest, ClicksAndDragsOnTheBarMoveTheTextLineByLine) {
    AgreementFrame* page = OpenPage<AgreementFrame>(kEnglish);
    wxTextCtrl* text = page->GetTextCtrl();
    KvScrollBar* bar = page->GetScrollBar();
    const AgreementScroll& scroll = page->GetScroll();
    for (int i = 0; i < 10; ++i) {
        Wheel(text, -120);  // position 11, text 30 lines down
    }
    KvTest::PumpEvents(30);
    ASSERT_EQ(11, scroll.GetPosition());
    ASSERT_EQ(30, KvTextView::GetFirstVisibleLine(text));

    Release(bar, wxPoint(5, 1));  // above the thumb
    KvTest::PumpEvents(30);
    EXPECT_EQ(10, scroll.GetPosition());
    EXPECT_EQ(29, KvTextView::GetFirstVisibleLine(text));
    EXPECT_EQ(scroll.GetThumbTopForPosition(), bar->GetThumbTop());

    const int top = scroll.GetThumbTopForPosition();
    Mouse(bar, wxEVT_LEFT_DOWN, wxPoint(5, top + 2), true);
    Mouse(bar, wxEVT_MOTION, wxPoint(5, 200), true);
    KvTest::PumpEvents(30);
    const int target = scroll.GetPositionForY(200);
    EXPECT_EQ(target, scroll.GetPosition());
    EXPECT_EQ(29 + target - 10, KvTextView::GetFirstVisibleLine(text));
    EXPECT_EQ(200, bar->GetThumbTop());  // the pointer's own y
    Release(bar, wxPoint(5, 340));       // ends the drag without a step
    Mouse(bar, wxEVT_MOTION, wxPoint(5, 50), false);
    EXPECT_EQ(target, scroll.GetPosition());
}
