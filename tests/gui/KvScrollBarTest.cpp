#include <gtest/gtest.h>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "gui/UserInput.h"
#include "ui/KvScrollBar.h"

using KvDownloader::KvScrollBar;
using KvTest::ScreenGrab;

namespace {
const wxColour kTrack(70, 70, 70);
const wxColour kThumb(90, 90, 90);
}  // namespace

TEST(KvScrollBar, ThumbTopIsClampedIntoTheTrackWhenPainted) {
    KvTest::TestFrame frame;
    auto* bar = new KvScrollBar(frame.Panel(), wxID_ANY, wxPoint(20, 20), wxSize(10, 200));
    EXPECT_EQ(bar->GetThumbTop(), 2);
    const struct {
        int thumbSize;
        int top;
        int painted;
    } cases[] = {
        {40, 1000, 160},  // flush with the bottom edge
        {40, -5, 0},
        {40, 70, 70},
        {260, 10, -60},  // a thumb longer than the bar ends above it
    };
    for (const auto& c : cases) {
        bar->SetScrollbar(0, c.thumbSize, 300, c.thumbSize);
        bar->SetThumbTop(c.top);
        ScreenGrab::Of(bar);
        EXPECT_EQ(bar->GetThumbTop(), c.painted) << "thumb " << c.thumbSize << " top " << c.top;
    }
}

TEST(KvScrollBar, DrawsTheThumbOverTheTrack) {
    KvTest::TestFrame frame;
    auto* bar = new KvScrollBar(frame.Panel(), wxID_ANY, wxPoint(20, 20), wxSize(10, 200));
    bar->SetScrollbar(0, 40, 300, 40);
    bar->SetThumbTop(1000);
    const wxImage image = ScreenGrab::Of(bar);
    ScreenGrab::Save(image, "KvScrollBar");
    const wxRect thumb = ScreenGrab::Bounds(image, wxRect(0, 0, 10, 200),
                                            [](const wxColour& c) { return c == kThumb; });
    // The thumb spans the inner width from its top to the bottom edge.
    EXPECT_GE(thumb.GetLeft(), 2);
    EXPECT_LE(thumb.GetRight(), 7);
    EXPECT_NEAR(thumb.GetTop(), 160, 2);
    EXPECT_NEAR(thumb.GetBottom(), 199, 2);
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 5, 100), kTrack));
}

TEST(KvScrollBar, ClicksProduceNoScrollEvents) {
    KvTest::TestFrame frame;
    auto* bar = new KvScrollBar(frame.Panel(), wxID_ANY, wxPoint(20, 20), wxSize(10, 200));
    bar->SetScrollbar(0, 40, 300, 40);
    int scrolls = 0;
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
        frame.Panel()->Bind(type, [&scrolls](wxScrollEvent&) { ++scrolls; });
    }
    KvTest::UserInput::Click(bar, wxPoint(5, 150));
    KvTest::UserInput::Click(bar, wxPoint(5, 150));
    EXPECT_EQ(scrolls, 0);
}
