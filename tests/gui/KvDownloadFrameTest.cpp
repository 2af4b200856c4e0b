/*
 * Checks the borderless page window: its fixed geometry, the corner its close button takes in
 * either layout direction, dragging, and work put off until after the first paint. TestPage opens
 * inherited members to the tests and counts close clicks, and ShownPage puts such a page on screen
 * and takes it down again. Input comes from simulated user actions or from events handed straight
 * to the panel. The event loop is pumped wherever a result arrives later.
 */
#include <gtest/gtest.h>
#include <wx/generic/statbmpg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <utility>
#include <vector>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "gui/UserInput.h"
#include "ui/KvColours.h"
#include "ui/KvDownloadFrame.h"

using KvTest::ScreenGrab;

namespace {

// The using declarations make inherited members public for the checks. The override only counts
// and does not call the base handler.
class TestPage : public KvDownloader::KvDownloadFrame {
public:
    TestPage() : KvDownloadFrame("Pilvo") {}
    void OnCloseButtonClicked(wxMouseEvent&) override { ++closeClicks; }

    using KvDownloadFrame::m_closeBitmap;
    using KvDownloadFrame::m_closeButton;
    using KvDownloadFrame::m_dragging;
    using KvDownloadFrame::m_leftImage;
    using KvDownloadFrame::m_mainPanel;
    using KvDownloadFrame::m_mainSizer;
    int closeClicks = 0;
};

// A page shown at a known spot, destroyed with the object.
class ShownPage {
public:
    explicit ShownPage(bool rtl = false) : page(new TestPage) {
        if (rtl) {
            // The direction is set before the button is placed and before the window is shown, so
            // the first picture is already mirrored.
            page->m_mainPanel->SetLayoutDirection(wxLayout_RightToLeft);
            page->PlaceCloseButton(true);
        }
        page->Move(100, 80);
        page->Show();
        KvTest::ScreenGrab::WaitShown(page);
    }
    ~ShownPage() {
        // Destroying a top-level window only queues its deletion, which happens once the event
        // loop runs. The pumping lets it go before the next page is made.
        page->Destroy();
        KvTest::PumpEvents(20);
    }
    TestPage* page;
};

}  // namespace

TEST(KvDownloadFrame, IsABorderlessWindowWithThePictureOnTheLeft) {
    ShownPage shown;
    TestPage* page = shown.page;
    EXPECT_EQ(page->GetSize(), wxSize(826, 576));
    // Compared for equality, so a further style flag would fail as well.
    EXPECT_EQ(page->GetWindowStyleFlag(), wxBORDER_NONE);
    EXPECT_EQ(page->GetName(), "frame");
    // The icon follows the first paint, at the sizes the desktop shows: never the whole
    // 512-pixel picture, which cost every page 60-80 ms under wine.
    ASSERT_TRUE(KvTest::PumpUntil([page] { return !page->GetIcons().IsEmpty(); }, 5000));
    const wxIconBundle& icons = page->GetIcons();
    for (const wxSystemMetric metric : {wxSYS_SMALLICON_X, wxSYS_ICON_X}) {
        // -1 where the system does not say (GTK).
        const int side = wxSystemSettings::GetMetric(metric, page);
        if (side > 0) {
            // Without a fallback the bundle gives only an exact match, so a neighbouring size
            // cannot pass for the one asked for.
            EXPECT_EQ(icons.GetIcon(side, wxIconBundle::FALLBACK_NONE).GetWidth(), side);
        }
    }
    for (size_t i = 0; i < icons.GetIconCount(); ++i) {
        EXPECT_LE(icons.GetIconByIndex(i).GetWidth(), 128);
        EXPECT_EQ(icons.GetIconByIndex(i).GetWidth(), icons.GetIconByIndex(i).GetHeight());
    }
    EXPECT_EQ(page->m_mainPanel->GetBackgroundColour(), KvDownloader::KvColours::PanelGrey());

    ASSERT_NE(page->m_leftImage, nullptr);
    EXPECT_EQ(page->m_leftImage->GetRect(), wxRect(0, 0, 275, 576));
    // Scale_Fill stretches the picture to the whole control, so the column has no gaps whatever
    // the picture's proportions.
    EXPECT_EQ(page->m_leftImage->GetScaleMode(), wxStaticBitmapBase::Scale_Fill);
    // A 275-pixel spacer for the picture, then 24 before the page's content.
    ASSERT_EQ(page->m_mainSizer->GetItemCount(), 2u);
    // A bare 0 would be ambiguous between the index overload and the pointer overloads of GetItem.
    EXPECT_EQ(page->m_mainSizer->GetItem(size_t(0))->GetMinSize().x, 275);
    EXPECT_EQ(page->m_mainSizer->GetItem(size_t(1))->GetMinSize().x, 24);

    EXPECT_EQ(page->m_closeButton->GetSize(), wxSize(24, 24));
    EXPECT_EQ(page->m_closeBitmap.GetSize(), wxSize(24, 24));
    const wxImage image = ScreenGrab::Of(page);
    ScreenGrab::Save(image, "KvDownloadFrame");
    // The glyph is drawn over the grey panel in the top-right corner.
    const wxRect glyph = ScreenGrab::Bounds(image, wxRect(778, 16, 24, 24), [](const wxColour& c) {
        return !ScreenGrab::Near(c, KvDownloader::KvColours::PanelGrey(), 12);
    });
    EXPECT_FALSE(glyph.IsEmpty());
    // The picture fills the left column (it is not the panel's flat grey).
    EXPECT_FALSE(
        ScreenGrab::Near(ScreenGrab::At(image, 137, 300), KvDownloader::KvColours::PanelGrey(), 3));
}

// In a right-to-left parent the toolkit counts x from the right edge, so the place drawn is 826 -
// 24 - x: a reported 24 shows at 778, and 778 shows at 24. The side asked for is the one seen,
// hence onLeft shows at 24 in both directions.
TEST(KvDownloadFrame, CloseButtonCornerFollowsTheSideAndTheLayoutDirection) {
    const struct {
        bool rtl;
        bool onLeft;
        int x;       // as the toolkit reports it
        int drawnX;  // where it shows
    } cases[] = {
        {false, false, 778, 778},
        {false, true, 24, 24},
        {true, false, 24, 778},
        {true, true, 778, 24},
    };
    for (const auto& c : cases) {
        ShownPage shown;
        TestPage* page = shown.page;
        page->m_mainPanel->SetLayoutDirection(c.rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight);
        page->PlaceCloseButton(c.onLeft);
        // The result is ignored on purpose: if the wait runs out, the checks below fail and name
        // the case.
        KvTest::PumpUntil(
            [&] {
                return ScreenGrab::OriginInTopLevel(page->m_closeButton) == wxPoint(c.drawnX, 16);
            },
            2000);
        EXPECT_EQ(page->m_closeButton->GetPosition(), wxPoint(c.x, 16))
            << "rtl " << c.rtl << " onLeft " << c.onLeft;
        EXPECT_EQ(ScreenGrab::OriginInTopLevel(page->m_closeButton), wxPoint(c.drawnX, 16))
            << "rtl " << c.rtl << " onLeft " << c.onLeft;
        EXPECT_TRUE(page->m_closeButton->IsShown());
    }
}

TEST(KvDownloadFrame, RightToLeftScreenshot) {
    ShownPage shown(true);
    const wxImage image = ScreenGrab::Of(shown.page);
    ScreenGrab::Save(image, "KvDownloadFrame_rtl");
    EXPECT_EQ(ScreenGrab::OriginInTopLevel(shown.page->m_closeButton), wxPoint(24, 16));
}

TEST(KvDownloadFrame, APressOnTheCloseButtonCallsThePageOnce) {
    ShownPage shown;
    KvTest::UserInput::Click(shown.page->m_closeButton, wxPoint(12, 12));
    EXPECT_EQ(shown.page->closeClicks, 1);
    // The press must not start a window drag as well.
    EXPECT_FALSE(shown.page->m_dragging);
}

TEST(KvDownloadFrame, DraggingThePanelOrThePictureMovesTheWindow) {
    ShownPage shown;
    TestPage* page = shown.page;
    const struct {
        wxWindow* pressed;
        wxPoint at;
        wxPoint offset;
    } cases[] = {
        {page->m_mainPanel, wxPoint(500, 300), wxPoint(60, 40)},
        {page->m_leftImage, wxPoint(100, 200), wxPoint(-30, 25)},
    };
    for (const auto& c : cases) {
        // Read again for each case, because the first drag leaves the window elsewhere. From (100,
        // 80) it goes to (160, 120), and the second drag takes it on to (130, 145).
        const wxPoint before = page->GetPosition();
        KvTest::UserInput::Drag(c.pressed, c.at, c.offset);
        EXPECT_EQ(page->GetPosition(), before + c.offset) << c.pressed->GetName();
        EXPECT_FALSE(page->m_dragging);
        // A capture left behind would keep sending mouse input to this window.
        EXPECT_FALSE(c.pressed->HasCapture());
    }
}

TEST(KvDownloadFrame, AMotionWithTheButtonUpEndsTheDrag) {
    ShownPage shown;
    TestPage* page = shown.page;
    // The events are built by hand so that the release can be left out, as when it is lost to
    // another window.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(page->m_mainPanel);
    down.SetPosition(wxPoint(400, 300));
    down.SetLeftDown(true);
    page->m_mainPanel->ProcessWindowEvent(down);
    EXPECT_TRUE(page->m_dragging);
    EXPECT_TRUE(page->m_mainPanel->HasCapture());

    const wxPoint before = page->GetPosition();
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(page->m_mainPanel);
    // This is (50, 30) away from the press, so a drag still running would move the window. The
    // left button is not marked as down, which is what ends the drag.
    motion.SetPosition(wxPoint(450, 330));
    page->m_mainPanel->ProcessWindowEvent(motion);
    EXPECT_FALSE(page->m_dragging);
    EXPECT_EQ(page->GetPosition(), before);
    // No release event was sent, so the test gives back the capture taken by the press.
    page->m_mainPanel->ReleaseMouse();
}

// Work after the first paint must not hold the GUI thread in one piece: a timer that came due
// while one piece ran fires before the next piece starts, and the pieces keep their order.
TEST(KvDownloadFrame, WorkAfterTheFirstPaintRunsOnePiecePerLoopTurn) {
    // ShownPage would show the window at once, but the pieces have to be queued before the first
    // paint.
    TestPage* page = new TestPage;
    // Destroys the page also when the ASSERT below leaves the test early.
    struct Gone {
        TestPage* page;
        ~Gone() {
            page->Destroy();
            KvTest::PumpEvents(20);
        }
    } gone{page};
    int ticks = 0;
    wxTimer probe;
    probe.Bind(wxEVT_TIMER, [&ticks](wxTimerEvent&) { ++ticks; });
    std::vector<std::pair<int, int>> started;  // (piece, ticks so far)
    for (int piece = 0; piece < 3; ++piece) {
        page->CallAfterFirstPaint([piece, &ticks, &started] {
            started.emplace_back(piece, ticks);
            wxMilliSleep(30);  // the probe comes due meanwhile
        });
    }
    // With a period of 5 ms against pieces of 30 ms, the timer comes due during each piece.
    probe.Start(5);
    page->Move(100, 80);
    page->Show();
    ASSERT_TRUE(KvTest::PumpUntil([&started] { return started.size() == 3; }, 5000));
    probe.Stop();
    for (int piece = 0; piece < 3; ++piece) {
        EXPECT_EQ(piece, started[piece].first);
    }
    // The tick handler runs only from the event loop. Two pieces run in the same turn would record
    // equal counts, so each count must be strictly higher than the one before.
    EXPECT_LT(started[0].second, started[1].second);
    EXPECT_LT(started[1].second, started[2].second);
}
