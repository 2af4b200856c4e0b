/*
 * Checks the helper functions that count, scroll and replace text by display lines, that is, lines
 * after wrapping. The fixture shows a real text control filled with 60 wrapping paragraphs,
 * because line positions exist only once the text has been laid out. Tests read the position
 * through First(), which waits for the control to draw before asking.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <memory>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "ui/KvTextView.h"

using namespace KvDownloader;

namespace {

// wxWidgets wants top-level windows closed through Destroy() and not deleted directly, so the
// smart pointer needs its own deleter.
struct FrameDeleter {
    void operator()(wxFrame* frame) const { frame->Destroy(); }
};

// A wrapped, read-only text box of the agreement page's size, shown.
class TextViewTest : public testing::Test {
protected:
    void SetUp() override {
        m_frame.reset(new wxFrame(nullptr, wxID_ANY, "t", wxPoint(40, 40), wxSize(500, 400)));
        wxString text;
        for (int i = 0; i < 60; ++i) {
            text += wxString::Format(
                "Paragraph %d is long enough to be wrapped onto a second "
                "line by a box that is only 480 pixels wide.\n",
                i);
        }
        m_text = new wxTextCtrl(m_frame.get(), wxID_ANY, text, wxPoint(0, 0), wxSize(480, 350),
                                wxBORDER_NONE | wxTE_RICH2 | wxTE_MULTILINE | wxTE_NO_VSCROLL |
                                    wxTE_WORDWRAP | wxTE_READONLY);
        m_frame->Show();
        // Starts each test from the first line, which the scrolling tests take as their zero.
        m_text->ShowPosition(0);
        KvTest::ScreenGrab::WaitShown(m_frame.get());
        KvTest::ScreenGrab::WaitForFrame(m_text);
    }

    int First() {
        KvTest::ScreenGrab::WaitForFrame(m_text);
        return KvTextView::GetFirstVisibleLine(m_text);
    }

    std::unique_ptr<wxFrame, FrameDeleter> m_frame;
    // Owned by the frame, which destroys it as its child.
    wxTextCtrl* m_text = nullptr;
};

}  // namespace

TEST_F(TextViewTest, CountsWrappedLines) {
    const int lines = KvTextView::GetDisplayLineCount(m_text);
    // Two lines for each of the 60 paragraphs give the 120.
    EXPECT_GE(lines, 120);  // 60 paragraphs, each wrapped at least once
    EXPECT_LT(lines, 200);
}

TEST_F(TextViewTest, ScrollsByDisplayLinesAndStopsAtTheEnds) {
    ASSERT_EQ(0, First());
    KvTextView::ScrollDisplayLines(m_text, 3);
    EXPECT_EQ(3, First());
    // Steps are relative to the current position: 0 + 3 = 3, then 3 - 1 = 2. Going back 10 from
    // there stops at 0.
    KvTextView::ScrollDisplayLines(m_text, -1);
    EXPECT_EQ(2, First());
    KvTextView::ScrollDisplayLines(m_text, -10);
    EXPECT_EQ(0, First());
    KvTextView::ScrollDisplayLines(m_text, 100000);
    const int last = First();
    // The last page shows about 20 of the lines.
    EXPECT_GT(last, KvTextView::GetDisplayLineCount(m_text) - 25);
    // Already at the end, so a further step must leave the position unchanged.
    KvTextView::ScrollDisplayLines(m_text, 5);
    EXPECT_EQ(last, First());
}

// New text over old that was scrolled away shows from its first line, the cursor at its start.
TEST_F(TextViewTest, NewTextShowsFromItsStart) {
    KvTextView::ScrollDisplayLines(m_text, 10);
    ASSERT_EQ(10, First());
    wxString text;
    for (int i = 0; i < 80; ++i) {
        text += wxString::Format("Line %d of the new text.\n", i);
    }
    KvTextView::SetTextAtStart(m_text, text);
    EXPECT_EQ(text, m_text->GetValue());
    EXPECT_EQ(0, m_text->GetInsertionPoint());
    EXPECT_EQ(0, First());
}
