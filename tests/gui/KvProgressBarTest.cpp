/*
 * Checks how the progress bar turns its value into yellow columns, how it limits the value and how
 * often it repaints. Colours are read from captured images, while the repaint test counts paint
 * events and must let the event loop run between changes.
 */
#include <gtest/gtest.h>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "ui/KvColours.h"
#include "ui/KvProgressBar.h"

using KvDownloader::KvProgressBar;
using KvTest::ScreenGrab;

namespace {

const wxColour kTrack(40, 40, 40);

// Columns of the bar's middle row that show the yellow fill.
std::vector<int> YellowColumns(const wxImage& image) {
    // One row is enough, since the fill spans whole columns. A pixel counts as yellow when it is
    // nearer to the accent colour than to the track, which tolerates small colour differences.
    std::vector<int> columns;
    const auto yellow = ScreenGrab::CloserTo(KvDownloader::KvColours::AccentYellow(), kTrack);
    for (int x = 0; x < image.GetWidth(); ++x) {
        if (yellow(ScreenGrab::At(image, x, image.GetHeight() / 2))) {
            columns.push_back(x);
        }
    }
    return columns;
}

}  // namespace

TEST(KvProgressBar, OnePercentOf730PixelsIsSevenYellowColumnsAtTheChosenEnd) {
    KvTest::TestFrame frame(wxSize(800, 100));
    auto* bar = new KvProgressBar(frame.Panel(), wxID_ANY, 100, wxPoint(20, 40), wxSize(730, 8));
    // 730 * 1 / 100 is 7.3, and the fraction is dropped: columns 0 to 6.
    bar->SetValue(1);
    std::vector<int> columns = YellowColumns(ScreenGrab::Of(bar));
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    bar->SetReversed(true);
    wxImage reversed = ScreenGrab::Of(bar);
    columns = YellowColumns(reversed);
    // The same seven columns measured from the right end: 730 - 7 = 723 up to 729.
    EXPECT_EQ(columns, (std::vector<int>{723, 724, 725, 726, 727, 728, 729}));
    // The track fills the rest of the bar.
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(reversed, 365, 4), kTrack));

    bar->SetReversed(false);
    bar->SetValue(40);
    ScreenGrab::Save(ScreenGrab::Of(frame.Panel()), "KvProgressBar_40");
    // 730 * 40 / 100 comes to exactly 292.
    EXPECT_EQ(YellowColumns(ScreenGrab::Of(bar)).size(), 292u);
}

TEST(KvProgressBar, SetValueClampsToTheRange) {
    KvTest::TestFrame frame;
    auto* bar = new KvProgressBar(frame.Panel(), wxID_ANY, 100, wxPoint(10, 10), wxSize(200, 8));
    const struct {
        int given;
        int stored;
    } cases[] = {{-5, 0}, {101, 100}, {50, 50}, {100, 100}, {0, 0}, {1, 1}};
    for (const auto& c : cases) {
        bar->SetValue(c.given);
        EXPECT_EQ(bar->GetValue(), c.stored) << "given " << c.given;
    }
}

TEST(KvProgressBar, RepaintsOnlyWhenTheValueOrDirectionChanges) {
    KvTest::TestFrame frame;
    auto* bar = new KvProgressBar(frame.Panel(), wxID_ANY, 100, wxPoint(10, 10), wxSize(200, 8));
    int paints = 0;
    bar->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        // Passes the event on, so the bar's own paint handler still draws.
        event.Skip();
    });
    // Let the first showing settle before counting.
    ASSERT_TRUE(KvTest::PumpUntil([&paints] { return paints > 0; }, 3000));
    KvTest::PumpEvents(300);

    // Showing the window may take more than one paint, so the later counts are relative to this
    // one.
    const int before = paints;
    bar->SetValue(30);
    KvTest::PumpEvents(100);
    EXPECT_EQ(paints, before + 1);

    // Neither call changes anything: 30 is already the value and the bar is not reversed. The
    // count must stay where it was.
    bar->SetValue(30);
    bar->SetReversed(false);
    KvTest::PumpEvents(100);
    EXPECT_EQ(paints, before + 1);

    bar->SetValue(100);
    // Events are pumped between the two calls because pending repaints of one window can be
    // merged; a needless second paint would otherwise go unnoticed.
    KvTest::PumpEvents(100);
    bar->SetValue(150);  // clamps to the value already shown
    KvTest::PumpEvents(100);
    EXPECT_EQ(paints, before + 2);

    bar->SetReversed(true);
    KvTest::PumpEvents(100);
    EXPECT_EQ(paints, before + 3);
}
