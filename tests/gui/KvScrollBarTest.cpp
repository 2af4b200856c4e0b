/*
 * Checks the scroll bar's thumb position, its drawing and the pointer events it receives. The
 * position is corrected during painting, so the tests capture the bar before they read the thumb's
 * place back. The event test uses simulated input and listens on the bar for mouse events and on
 * the panel for scroll events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // The bar is 200 tall, so a thumb of 40 can start no lower than 200 - 40 = 160. For a thumb of
    // 260 that limit is 200 - 260 = -60, and it wins over the lower bound of 0, so even a top of
    // 10 ends at -60.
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
        bar->SetThumbLength(c.thumbSize);
        bar->SetThumbTop(c.top);
        // The image is not used; taking it makes the bar paint, which is when the top is clamped.
        ScreenGrab::Of(bar);
        EXPECT_EQ(bar->GetThumbTop(), c.painted) << "thumb " << c.thumbSize << " top " << c.top;
    }
}

TEST(KvScrollBar, DrawsTheThumbOverTheTrack) {
    KvTest::TestFrame frame;
    auto* bar = new KvScrollBar(frame.Panel(), wxID_ANY, wxPoint(20, 20), wxSize(10, 200));
    bar->SetThumbLength(40);
    bar->SetThumbTop(1000);
    const wxImage image = ScreenGrab::Of(bar);
    ScreenGrab::Save(image, "KvScrollBar");
    const wxRect thumb = ScreenGrab::Bounds(image, wxRect(0, 0, 10, 200),
                                            [](const wxColour& c) { return c == kThumb; });
    // The thumb spans the inner width from its top to the bottom edge.
    EXPECT_GE(thumb.GetLeft(), 2);
    EXPECT_LE(thumb.GetRight(), 7);
    // A top of 1000 is clamped to 160. Only pixels of exactly the thumb's colour were counted, so
    // both ends are allowed two pixels of slack.
    EXPECT_NEAR(thumb.GetTop(), 160, 2);
    EXPECT_NEAR(thumb.GetBottom(), 199, 2);
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 5, 100), kTrack));
}

// The page drives the bar from the pointer's own events: presses, releases and notches reach
// the bar with its own coordinates, and nothing turns them into scroll events.
TEST(KvScrollBar, PointerEventsReachTheBarAndNoScrollEvents) {
    KvTest::TestFrame frame;
    auto* bar = new KvScrollBar(frame.Panel(), wxID_ANY, wxPoint(20, 20), wxSize(10, 200));
    bar->SetThumbLength(40);
    int scrolls = 0;
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
        // Scroll events are command events and rise to the parent, so binding on the panel would
        // catch one sent by the bar.
        frame.Panel()->Bind(type, [&scrolls](wxScrollEvent&) { ++scrolls; });
    }
    std::vector<std::string> seen;
    // Makes one handler per button event. The list is shared by reference, while the word is
    // copied into each handler, since the outer call has returned by the time an event arrives.
    const auto record = [&seen](const char* what) {
        return [&seen, what](wxMouseEvent& event) {
            seen.push_back(std::string(what) + " " + std::to_string(event.GetY()));
        };
    };
    bar->Bind(wxEVT_LEFT_DOWN, record("down"));
    bar->Bind(wxEVT_LEFT_UP, record("up"));
    bar->Bind(wxEVT_MOUSEWHEEL, [&seen](wxMouseEvent& event) {
        // Only the direction is kept, so the size of one notch does not matter.
        seen.push_back("wheel " + std::to_string(event.GetWheelRotation() > 0 ? 1 : -1));
    });
    ASSERT_TRUE(KvTest::UserInput::Click(bar, wxPoint(5, 150)));
    ASSERT_TRUE(KvTest::UserInput::Wheel(bar, wxPoint(5, 150), true));
    const std::vector<std::string> expected{"down 150", "up 150", "wheel -1"};
    // Waits for the number of events only; the full comparison after it then checks their order
    // and coordinates.
    EXPECT_TRUE(KvTest::PumpUntil([&] { return seen.size() >= expected.size(); }, 5000));
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(scrolls, 0);
}
