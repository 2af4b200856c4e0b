#include <gtest/gtest.h>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "gui/UserInput.h"
#include "ui/KvColours.h"
#include "ui/KvTextCtrlWithArrow.h"

using KvDownloader::KvTextCtrlWithArrow;
using KvTest::ScreenGrab;

namespace {

const wxSize kSize(300, 32);

// White ink inside the border, split into the chevron's corner and the text area.
struct Ink {
    wxRect chevron;
    wxRect text;
};

Ink FindInk(const wxImage& image, bool rtl) {
    const auto white = ScreenGrab::CloserTo(*wxWHITE, KvDownloader::KvColours::PanelGrey());
    const wxRect chevronArea = rtl ? wxRect(5, 4, 26, 20) : wxRect(kSize.x - 31, 4, 26, 20);
    const wxRect textArea =
        rtl ? wxRect(31, 3, kSize.x - 36, kSize.y - 8) : wxRect(3, 3, kSize.x - 36, kSize.y - 8);
    return {ScreenGrab::Bounds(image, chevronArea, white),
            ScreenGrab::Bounds(image, textArea, white)};
}

}  // namespace

TEST(KvTextCtrlWithArrow, ChevronAndTextSwapSidesRightToLeft) {
    KvTest::TestFrame frame;
    auto* box = new KvTextCtrlWithArrow(frame.Panel(), wxID_ANY, "English", wxPoint(20, 20), kSize);
    EXPECT_FALSE(box->IsEditable());

    const wxImage ltr = ScreenGrab::Of(box);
    ScreenGrab::Save(ltr, "KvTextCtrlWithArrow_ltr");
    Ink ink = FindInk(ltr, false);
    // The "v" spans (W-25, 11) to (W-15, 11) with its point at (W-20, 16).
    EXPECT_NEAR(ink.chevron.GetLeft(), kSize.x - 25, 1);
    EXPECT_NEAR(ink.chevron.GetRight(), kSize.x - 15, 1);
    EXPECT_NEAR(ink.chevron.GetTop(), 11, 1);
    EXPECT_NEAR(ink.chevron.GetBottom(), 16, 1);
    EXPECT_NEAR(ink.text.GetLeft(), 11, 2);

    box->SetRightToLeft(true);
    const wxImage rtl = ScreenGrab::Of(box);
    ScreenGrab::Save(rtl, "KvTextCtrlWithArrow_rtl");
    ink = FindInk(rtl, true);
    EXPECT_NEAR(ink.chevron.GetLeft(), 15, 1);
    EXPECT_NEAR(ink.chevron.GetRight(), 25, 1);
    // Right-aligned: the text's advance ends 24 pixels from the edge, its ink a little before.
    EXPECT_LT(ink.text.GetRight(), kSize.x - 24);
    EXPECT_GE(ink.text.GetRight(), kSize.x - 24 - 4);

    // A text too long to fit never comes closer than 30 pixels to the left edge, nor runs
    // past its right margin.
    const wxString path = "/home/user/" + wxString('W', 60) + "/Pilvo/";
    box->ChangeValue(path);
    box->Refresh();
    ink = FindInk(ScreenGrab::Of(box), true);
    EXPECT_NEAR(ink.text.GetLeft(), 30, 2);
    EXPECT_LT(ink.text.GetRight(), kSize.x - 24);

    // Left to right it stops short of the chevron. Shortened in the middle, it keeps both
    // ends of the folder.
    box->SetRightToLeft(false);
    ink = FindInk(ScreenGrab::Of(box), false);
    EXPECT_NEAR(ink.chevron.GetLeft(), kSize.x - 25, 1);
    EXPECT_LT(ink.text.GetRight(), kSize.x - 30);
    const wxString shown = box->GetDisplayedText();
    EXPECT_TRUE(shown.StartsWith("/home/")) << shown;
    EXPECT_TRUE(shown.EndsWith("/Pilvo/")) << shown;
    EXPECT_EQ(path, box->GetValue());
    box->ChangeValue("English");
    EXPECT_EQ("English", box->GetDisplayedText());
}

TEST(KvTextCtrlWithArrow, LeftButtonUpReachesThePage) {
    KvTest::TestFrame frame;
    auto* box = new KvTextCtrlWithArrow(frame.Panel(), wxID_ANY, "English", wxPoint(20, 20), kSize);
    int ups = 0;
    box->Bind(wxEVT_LEFT_UP, [&ups](wxMouseEvent& event) {
        ++ups;
        event.Skip();
    });
    KvTest::UserInput::Click(box, wxPoint(50, 16));
    EXPECT_EQ(ups, 1);
    // The press never reached the edit control: no selection was started.
    long from = -1;
    long to = -1;
    box->GetSelection(&from, &to);
    EXPECT_EQ(from, to);
}
