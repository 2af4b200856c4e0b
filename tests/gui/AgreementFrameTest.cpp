#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KvResources.h"
#include "common/ChildProcess.h"
#include "common/TempFolder.h"
#include "common/TestMain.h"
#include "filemanager/FileManager.h"
#include "gui/PageTest.h"
#include "gui/ScreenGrab.h"
#include "gui/UserInput.h"
#include "ui/AgreementFrame.h"
#include "ui/KvButton.h"
#include "ui/KvColours.h"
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
    // The page shown, with its scroll bar set up for the text as laid out on screen.
    static AgreementFrame* OpenShown(int language) {
        AgreementFrame* page = OpenPage<AgreementFrame>(language);
        EXPECT_TRUE(KvTest::PumpUntil(
            [page] {
                return page->GetScroll().GetLineCount() ==
                       KvTextView::GetDisplayLineCount(page->GetTextCtrl());
            },
            5000));
        return page;
    }

    static int FirstLine(AgreementFrame* page) {
        return KvTextView::GetFirstVisibleLine(page->GetTextCtrl());
    }

    // Waits until the text shows line at its top; true when it does.
    static bool ShowsLine(AgreementFrame* page, int line) {
        const bool shown = KvTest::PumpUntil([&] { return FirstLine(page) == line; }, 5000);
        EXPECT_EQ(line, FirstLine(page));
        return shown;
    }

    static int DrawnThumbTop(KvScrollBar* bar) {
        const wxImage image = ScreenGrab::Of(bar);
        const wxColour thumb(90, 90, 90);
        return ScreenGrab::Bounds(image, wxRect(wxPoint(), image.GetSize()),
                                  [&](const wxColour& c) { return c == thumb; })
            .GetTop();
    }

    // Each run of rows with text in it, as the rectangle its text pixels fill. Left out: a line
    // cut by the top or bottom edge, and short runs, the tails of descenders that the thin
    // font's faint baseline row parts from their line.
    static std::vector<wxRect> TextLines(const wxImage& image) {
        const auto ink = ScreenGrab::CloserTo(*wxWHITE, KvColours::PanelGrey());
        std::vector<wxRect> lines;
        bool inLine = false;
        for (int y = 0; y < image.GetHeight(); ++y) {
            const wxRect row = ScreenGrab::Bounds(image, wxRect(0, y, image.GetWidth(), 1), ink);
            if (row.IsEmpty()) {
                inLine = false;
                continue;
            }
            if (inLine) {
                lines.back() = lines.back().Union(row);
            } else {
                lines.push_back(row);
            }
            inLine = true;
        }
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&image](const wxRect& line) {
                                       return line.height < 6 || line.GetTop() == 0 ||
                                              line.GetBottom() == image.GetHeight() - 1;
                                   }),
                    lines.end());
        return lines;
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
    ASSERT_TRUE(KvTest::PumpUntil(
        [] { return !FileManager::GetInstance()->GetRunningProcesses().empty(); }, 5000));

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

// The thumb follows the text as the view lays it out, in every language's text and script.
TEST_F(AgreementFrameTest, ThumbFollowsTheViewsLineCountInEveryLanguage) {
    for (int language = 0; language < 14; ++language) {
        AgreementFrame* page = OpenShown(language);
        const int lines = KvTextView::GetDisplayLineCount(page->GetTextCtrl());
        EXPECT_GT(lines, 100) << language;
        EXPECT_EQ(350 / ((lines + 19) / 20), page->GetScrollBar()->GetThumbLength()) << language;
        page->Destroy();
        KvTest::PumpEvents(20);
    }
}

TEST_F(AgreementFrameTest, WheelMovesThePositionByOneAndTheTextBySystemLines) {
    AgreementFrame* page = OpenShown(kEnglish);
    wxTextCtrl* text = page->GetTextCtrl();
    const AgreementScroll& scroll = page->GetScroll();
    ASSERT_GT(scroll.GetLineCount(), 100);  // wrapped lines, not paragraphs
    EXPECT_EQ(scroll.GetLineCount(), KvTextView::GetDisplayLineCount(text));
    EXPECT_EQ(350 / ((scroll.GetLineCount() + 19) / 20), page->GetScrollBar()->GetThumbLength());

    ASSERT_TRUE(UserInput::Wheel(text, wxPoint(200, 175), true));
    EXPECT_TRUE(ShowsLine(page, 3));
    EXPECT_EQ(2, scroll.GetPosition());
    EXPECT_EQ(scroll.GetThumbTopForPosition(), page->GetScrollBar()->GetThumbTop());
    // The third notch up, at position 0, moves nothing; the thumb is drawn at the top.
    ASSERT_TRUE(UserInput::Wheel(page->GetScrollBar(), wxPoint(5, 175), false, 3));
    EXPECT_TRUE(ShowsLine(page, 0));
    EXPECT_EQ(0, scroll.GetPosition());
    EXPECT_EQ(0, page->GetScrollBar()->GetThumbTop());
    EXPECT_NEAR(0, DrawnThumbTop(page->GetScrollBar()), 2);
}

TEST_F(AgreementFrameTest, QuitPathsAskFirstAndContinueKeepsThePage) {
    AgreementFrame* page = OpenPage<AgreementFrame>(kEnglish);
    wxTEST_DIALOG(Click(page->GetDisagreeButton()), ExpectBox(wxID_OK));
    wxTEST_DIALOG(page->Close(), ExpectBox(wxID_OK));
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

// Real pointer input on the bar and the text: what counts is the line the text shows at its
// top and where the thumb is drawn.
TEST_F(AgreementFrameTest, RealWheelOverTheBarMovesTheTextAsOverTheText) {
    AgreementFrame* page = OpenShown(kEnglish);
    wxTextCtrl* text = page->GetTextCtrl();
    KvScrollBar* bar = page->GetScrollBar();
    for (wxWindow* target : {static_cast<wxWindow*>(text), static_cast<wxWindow*>(bar)}) {
        const wxPoint at(5, 175);
        const int line = FirstLine(page);
        const int position = page->GetScroll().GetPosition();
        for (int notch = 1; notch <= 4; ++notch) {
            ASSERT_TRUE(UserInput::Wheel(target, at, true));
            EXPECT_TRUE(ShowsLine(page, line + 3 * notch)) << target->GetName() << " " << notch;
        }
        ASSERT_TRUE(UserInput::Wheel(target, at, false));
        EXPECT_TRUE(ShowsLine(page, line + 9)) << target->GetName();
        EXPECT_EQ(position + 3, page->GetScroll().GetPosition()) << target->GetName();
        EXPECT_NEAR(page->GetScroll().GetThumbTopForPosition(), DrawnThumbTop(bar), 2);
    }
    // A quick spin: the notches arrive before the page has handled the first.
    const int line = FirstLine(page);
    ASSERT_TRUE(UserInput::Wheel(text, wxPoint(200, 175), true, 10));
    EXPECT_TRUE(ShowsLine(page, line + 30));
}

TEST_F(AgreementFrameTest, RealClicksAndDragsOnTheBarMoveTextAndThumb) {
    AgreementFrame* page = OpenShown(kEnglish);
    KvScrollBar* bar = page->GetScrollBar();
    const AgreementScroll& scroll = page->GetScroll();
    for (int notch = 1; notch <= 10; ++notch) {
        ASSERT_TRUE(UserInput::Wheel(page->GetTextCtrl(), wxPoint(200, 175), true));
        ASSERT_TRUE(ShowsLine(page, 3 * notch));
    }
    ASSERT_EQ(11, scroll.GetPosition());

    // One line per click, above the thumb and below it.
    const struct {
        int y;
        int line;
        int position;
    } clicks[] = {{1, 29, 10}, {300, 30, 11}, {340, 31, 12}};
    for (const auto& c : clicks) {
        ASSERT_TRUE(UserInput::Click(bar, wxPoint(5, c.y)));
        EXPECT_TRUE(ShowsLine(page, c.line)) << c.y;
        EXPECT_EQ(c.position, scroll.GetPosition()) << c.y;
        EXPECT_NEAR(scroll.GetThumbTopForPosition(), DrawnThumbTop(bar), 2) << c.y;
    }

    // The thumb follows the pointer; the text moves to the matching line, and releasing the
    // button ends the drag without a step of its own.
    const int top = scroll.GetThumbTopForPosition();
    ASSERT_TRUE(UserInput::Press(bar, wxPoint(5, top + 4)));
    ASSERT_TRUE(UserInput::MoveTo(bar, wxPoint(5, 100)));
    ASSERT_TRUE(UserInput::MoveTo(bar, wxPoint(5, 200)));
    const int target = scroll.GetPositionForY(200);
    EXPECT_TRUE(ShowsLine(page, 31 + target - 12));
    EXPECT_EQ(target, scroll.GetPosition());
    EXPECT_NEAR(200, DrawnThumbTop(bar), 2);
    ASSERT_TRUE(UserInput::Release());
    // Moving over the bar with the button up does nothing: the next notch starts from there.
    ASSERT_TRUE(UserInput::MoveTo(bar, wxPoint(5, 50)));
    ASSERT_TRUE(UserInput::Wheel(bar, wxPoint(5, 50), true));
    EXPECT_TRUE(ShowsLine(page, 31 + target - 12 + 3));
    EXPECT_EQ(target + 1, scroll.GetPosition());
}

// What the screen shows: every line of the English text starts at one left edge, every line
// of the Arabic text ends at one right edge.
TEST_F(AgreementFrameTest, LinesAreFlushWithTheirStartingEdge) {
    for (const int language : {kEnglish, kArabic}) {
        AgreementFrame* page = OpenShown(language);
        const wxImage image = ScreenGrab::Of(page->GetTextCtrl());
        ScreenGrab::Save(image, "AgreementText-" + std::to_string(language));
        const std::vector<wxRect> lines = TextLines(image);
        ASSERT_GE(lines.size(), 10u) << language;
        std::string edges;
        int lowest = image.GetWidth();
        int highest = 0;
        for (const wxRect& line : lines) {
            const int edge = language == kArabic ? line.GetRight() : line.GetLeft();
            edges += " " + std::to_string(edge) + "@" + std::to_string(line.GetTop()) + "+" +
                     std::to_string(line.height);
            lowest = std::min(lowest, edge);
            highest = std::max(highest, edge);
        }
        // A glyph's side bearing moves its first pixel by a pixel or two.
        EXPECT_LE(highest - lowest, 3) << language << ", edges at rows:" << edges;
        if (language == kArabic) {
            EXPECT_GT(lowest, image.GetWidth() - 30);
        } else {
            EXPECT_LT(highest, 30);
        }
        page->Destroy();
        KvTest::PumpEvents(20);
    }
}
