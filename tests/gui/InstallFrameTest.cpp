/*
 * Plays the back end's part for the install page and checks its layout, texts, progress, failure
 * boxes and ways of quitting without a real download. Each test gets its page from the fixture,
 * which halts the download the page has begun, and then sends it progress or result events or acts
 * on the overlay that lies over the slides. Sent events are handled before the call returns, so
 * labels and the bar can be read at once, whereas slides and repaints are awaited by pumping the
 * event loop. Exit requests, reported events and browser launches come from shared test helpers.
 * Tests that open one page per table row destroy it and pump events before opening the next.
 */
#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include "common/TestMain.h"
#include "download/Downloader.h"
#include "download/DownloaderManager.h"
#include "filemanager/ConfigManager.h"
#include "gui/PageTest.h"
#include "gui/ScreenGrab.h"
#include "gui/UserInput.h"
#include "installmanager/Installer.h"
#include "ui/InstallFrame.h"
#include "ui/KvImageCarousel.h"
#include "ui/KvMessageBox.h"
#include "ui/KvProgressBar.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

class InstallFrameTest : public PageTest {
protected:
    // The page without its real download: the tests play the back end's events themselves.
    // The page starts its download as it is built. Stopped before any event runs, no answer
    // of the vendor reaches it: a failed download would retry, then open its error box.
    InstallFrame* Open(int language) {
        // The address has to be there before the page is constructed, since the constructor
        // already starts the download.
        FetchPackageAddress();
        UseLanguage(language);
        auto* page = new InstallFrame("Pilvo");
        DownloaderManager::GetInstance()->StopDownload();
        page->Show();
        // Expectations are used here because gtest's ASSERT macros return without a value and so
        // don't compile in a function that returns a pointer. A failed wait is therefore reported,
        // but the test still goes on with the page.
        EXPECT_TRUE(ScreenGrab::WaitShown(page));
        // The slides after the first are added once the page is up.
        EXPECT_TRUE(
            KvTest::PumpUntil([page] { return page->GetCarousel()->GetImageCount() == 9; }, 5000));
        return page;
    }

    // What the two numbers mean depends on the event: download progress carries the percent in
    // value and the bytes per second in extra, a failed download has its code in extra, and a
    // failed install has it in value. ProcessEvent runs the handlers directly, so if one opens a
    // modal box, this call returns only after the box is closed.
    static void Send(InstallFrame* page, wxEventType type, int value, long extra = 0) {
        wxCommandEvent event(type);
        event.SetInt(value);
        event.SetExtraLong(extra);
        page->GetEventHandler()->ProcessEvent(event);
    }

    // The coordinates are the overlay's own. As the overlay sits at the page's origin, they are
    // equal to page coordinates.
    static void ReleaseOverlay(InstallFrame* page, int x, int y) {
        Release(page->GetOverlay(), wxPoint(x, y));
    }
};

}  // namespace

// The Arabic row is the English one mirrored in the 826-pixel width: the status text moves to 826
// - 48 - 230 = 548 and the speed text to 826 - 576 - 200 = 50. The first dot goes from 332 to 486,
// which fits a dot 8 pixels wide. The progress bar has 48 pixels on either side, so its rectangle
// stays put and only its direction changes.
TEST_F(InstallFrameTest, GeometryInBothDirections) {
    const struct {
        int language;
        wxRect status, speed;
        int firstDot;
        bool reversed;
    } table[] = {
        {kEnglish, wxRect(48, 505, 230, 25), wxRect(576, 505, 200, 25), 332, false},
        {kArabic, wxRect(548, 505, 230, 25), wxRect(50, 505, 200, 25), 486, true},
    };
    for (const auto& row : table) {
        InstallFrame* page = Open(row.language);
        EXPECT_EQ(wxSize(826, 576), page->GetClientSize());
        EXPECT_EQ(wxRect(0, 0, 826, 465), Rect(page->GetCarousel()));
        EXPECT_EQ(wxRect(0, 0, 826, 465), Rect(page->GetOverlay()));
        EXPECT_EQ(wxRect(48, 534, 730, 10), Rect(page->GetProgressBar()));
        EXPECT_EQ(row.status, Rect(page->GetStatusText()));
        EXPECT_EQ(row.speed, Rect(page->GetSpeedText()));
        EXPECT_EQ(row.reversed, page->GetProgressBar()->IsReversed());
        // Stops the test here if the count is wrong, because the next line indexes the vector.
        ASSERT_EQ(9u, page->GetDotX().size());
        EXPECT_EQ(row.firstDot, page->GetDotX()[0]);
        EXPECT_EQ("0 KB/s", page->GetSpeedText()->GetLabel());
        // Destroy defers the deletion of a top-level window to the event loop, so the pumping lets
        // the old page go before the next row builds its own.
        page->Destroy();
        KvTest::PumpEvents(20);
    }
}

// The download fills the first 70 points of the bar and the installation the other 30, with
// fractions cut off: 45 gives 31.5, shown as 31, and an install percent of 50 gives 70 + 15 = 85.
TEST_F(InstallFrameTest, ProgressEventsDriveLabelAndBar) {
    InstallFrame* page = Open(kEnglish);
    // One byte below the switch to MB/s: 1048575 / 1024 is 1023.999, which two decimals round up
    // to 1024.00 KB/s. One byte more reads 1.00 MB/s.
    Send(page, EVT_DOWNLOAD_PROGRESS, 45, 1048575);
    EXPECT_EQ("Downloading... : 31%", page->GetStatusText()->GetLabel());
    EXPECT_EQ("1024.00 KB/s", page->GetSpeedText()->GetLabel());
    EXPECT_EQ(31, page->GetProgressBar()->GetValue());
    Send(page, EVT_DOWNLOAD_PROGRESS, 100, 1048576);
    EXPECT_EQ("1.00 MB/s", page->GetSpeedText()->GetLabel());
    EXPECT_EQ(70, page->GetProgressBar()->GetValue());

    Send(page, EVT_INSTALL_PROGRESS, 50);
    EXPECT_EQ("Installing : 85%", page->GetStatusText()->GetLabel());
    EXPECT_EQ(85, page->GetProgressBar()->GetValue());
    // 70 + 29.7 is cut to 99, so progress at 99 neither fills the bar nor requests the exit; the
    // success event does both.
    Send(page, EVT_INSTALL_PROGRESS, 99);
    EXPECT_EQ(99, page->GetProgressBar()->GetValue());
    EXPECT_EQ(0, ExitRequests());
    Send(page, EVT_INSTALL_SUCCESS, 0);
    EXPECT_EQ("Installing : 100%", page->GetStatusText()->GetLabel());
    EXPECT_EQ(100, page->GetProgressBar()->GetValue());
    EXPECT_EQ(1, ExitRequests());
}

TEST_F(InstallFrameTest, ArabicLabelKeepsThePercentInOrder) {
    InstallFrame* page = Open(kArabic);
    Send(page, EVT_DOWNLOAD_PROGRESS, 65, 0);  // 45 on the bar
    // U+200E is the invisible left-to-right mark. One on each side of the number keeps the percent
    // sign to the right of the digits inside right-to-left text.
    const wxString lrm(wxUniChar(0x200E));
    EXPECT_EQ(lrm + "45%" + lrm + " : " + TableText("Downloading", kArabic) + "...",
              page->GetStatusText()->GetLabel());
}

TEST_F(InstallFrameTest, FinalDownloadFailureOffersTheBrowserAndQuits) {
    InstallFrame* page = Open(kEnglish);
    wxString title;
    // The code travels in the extra long while the integer stays 0, so a handler reading the wrong
    // field would show 0 instead of 207. wxTEST_DIALOG answers the box in place of a user and
    // fails the test if the expected box doesn't come.
    wxTEST_DIALOG(Send(page, EVT_DOWNLOAD_FAIL, 0, 207), ExpectNotice(&title));
    EXPECT_EQ(
        "Seems like the installer package got a little lost. Let's grab a new one from our "
        "official website and give it another go!(Error : 207)",
        title);
    const std::vector<std::string> opened = BrowserOpened();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(ConfigManager::GetInstance()->GetDownloadURL().utf8_string(), opened[0]);
    EXPECT_EQ(1, ExitRequests());
    const auto installs = Events("install", 1);
    ASSERT_FALSE(installs.empty());
    EXPECT_EQ("GotoWeb", installs.back()["$properties"]["action_type"].asString());
}

TEST_F(InstallFrameTest, JapaneseTextsComeFromTheTable) {
    InstallFrame* page = Open(kJapanese);
    const char* const captionKeys[] = {
        "Layers and Masks", "AI Background Removal", "Portrait Retouching", "Filters and Effects",
        "Color Correction", "RAW Photo Editing",     "Batch Processing",    "Collage Templates",
    };
    ASSERT_EQ(9u, page->GetCaptions().size());
    // Covers the eight feature captions; the ninth is counted above but its text isn't compared.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(TableText(captionKeys[i], kJapanese), page->GetCaptions()[i]) << i;
    }
    EXPECT_EQ(TableText("Explore countless features on your own.", kJapanese),
              InstallFrame::HeadlineTitle());
    EXPECT_EQ(
        TableText("Unleash your creativity with Pilvo. The possibilities are infinite.", kJapanese),
        InstallFrame::HeadlineSubtitle());
    // 40 percent stands at 28 on the bar, but only the start of the label is compared, which
    // leaves the number's place in the sentence to the translation.
    Send(page, EVT_DOWNLOAD_PROGRESS, 40, 2048);
    EXPECT_TRUE(
        page->GetStatusText()->GetLabel().StartsWith(TableText("Downloading", kJapanese) + "..."))
        << page->GetStatusText()->GetLabel();
    Send(page, EVT_INSTALL_PROGRESS, 10);
    EXPECT_TRUE(page->GetStatusText()->GetLabel().StartsWith(TableText("Installing", kJapanese)))
        << page->GetStatusText()->GetLabel();

    wxString title;
    wxTEST_DIALOG(Send(page, EVT_INSTALL_FAIL, 303), ExpectNotice(&title));
    EXPECT_EQ(TableText("Seems like the installer package got a little lost. Let's grab a new one "
                        "from our official website and give it another go!",
                        kJapanese) +
                  "(" + TableText("Error", kJapanese) + " : 303)",
              title);
}

// A failure box that opens while the slides are held for a drag takes the pointer away from
// them; the page takes the loss quietly (an unhandled loss is a toolkit assertion).
TEST_F(InstallFrameTest, FailureBoxDuringADragTakesThePointerAway) {
    InstallFrame* page = Open(kEnglish);
    // The press is handed straight to the overlay, with no real pointer involved, at a point away
    // from the dots and the close icon. Its handler takes the mouse capture, which is the state
    // this test needs.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(page->GetOverlay());
    down.SetPosition(wxPoint(400, 200));
    page->GetOverlay()->GetEventHandler()->ProcessEvent(down);
    ASSERT_TRUE(page->GetOverlay()->HasCapture());
    // The timer must be running before the event is sent, because Send blocks in the box's modal
    // loop and only a timer event can close the box from there. It repeats, so a tick that comes
    // before the box is shown does no harm.
    wxTimer dismiss;
    dismiss.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        if (auto* box = FindShown<KvMessageBox>()) {
            box->EndModal(wxID_CANCEL);
        }
    });
    dismiss.Start(100);
    // wxTEST_DIALOG would replace ShowModal, so no box would appear and the capture would never be
    // taken away.
    Send(page, EVT_DOWNLOAD_FAIL, 0, 207);  // a real modal loop
    dismiss.Stop();
    EXPECT_FALSE(page->GetOverlay()->HasCapture());
    // The box was cancelled, so unlike an accepted notice it neither requests the exit nor opens
    // the browser.
    EXPECT_EQ(0, ExitRequests());
    EXPECT_TRUE(BrowserOpened().empty());
}

TEST_F(InstallFrameTest, InstallFailureReadsTheCodeFromTheInteger) {
    InstallFrame* page = Open(kEnglish);
    wxString title;
    // The mirror image of the download failure: the code is in the integer and the extra long
    // stays 0.
    wxTEST_DIALOG(Send(page, EVT_INSTALL_FAIL, 303), ExpectNotice(&title));
    EXPECT_TRUE(title.EndsWith("(Error : 303)")) << title;
}

// The stage follows the bar, not the kind of the last event: 98 percent downloaded stands at 68
// and is still downloading, while 100 percent stands at 70 and counts as installing before any
// install event has come. A negative installPercent means that no such event is sent.
TEST_F(InstallFrameTest, QuitReportsTheStageTheBarShows) {
    const struct {
        int downloadPercent, installPercent;
        const char* state;
    } table[] = {{98, -1, "downloading"}, {100, -1, "installing"}, {100, 10, "installing"}};
    for (const auto& row : table) {
        InstallFrame* page = Open(kEnglish);
        Send(page, EVT_DOWNLOAD_PROGRESS, row.downloadPercent, 2048);
        if (row.installPercent >= 0) {
            Send(page, EVT_INSTALL_PROGRESS, row.installPercent);
        }
        // The rows share one test and the counts add up across them, so each row compares with
        // what was there before it.
        const int exitsBefore = ExitRequests();
        const size_t leavesBefore = Events("screen_leave", 0, 0).size();
        // wxID_CANCEL is the quit box's Exit answer and wxID_OK is Continue.
        wxTEST_DIALOG(page->Close(), ExpectBox(wxID_CANCEL));
        EXPECT_EQ(exitsBefore + 1, ExitRequests());
        const auto leaves = Events("screen_leave", leavesBefore + 1);
        ASSERT_EQ(leavesBefore + 1, leaves.size());
        const Json::Value& properties = leaves.back()["$properties"];
        EXPECT_EQ(row.state, properties["install_state"].asString());
        // The std::string makes this compare the text; two char pointers would compare addresses.
        EXPECT_EQ(row.state == std::string("downloading"),
                  properties.isMember("download_progress"));
        page->Destroy();
        KvTest::PumpEvents(20);
    }
}

TEST_F(InstallFrameTest, ContinueKeepsThePageAndCompletedNeedsNoQuestion) {
    InstallFrame* page = Open(kEnglish);
    wxTEST_DIALOG(ReleaseOverlay(page, 790, 28), ExpectBox(wxID_OK));
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(0, ExitRequests());
    // Both points lie just outside the close icon and are released with no dialog expectation in
    // force, so no quit box may open.
    ReleaseOverlay(page, 778, 28);  // the icon's left edge is not part of it
    ReleaseOverlay(page, 790, 16);
    Send(page, EVT_INSTALL_SUCCESS, 0);
    // Success has itself requested an exit, so the count is taken after it to single out the one
    // that Close adds.
    const int exits = ExitRequests();
    page->Close();  // no dialog expected at 100
    EXPECT_EQ(exits + 1, ExitRequests());
    const auto leaves = Events("screen_leave", 1);
    // A single report in total also shows that choosing Continue earlier recorded no leave.
    ASSERT_EQ(1u, leaves.size());
    EXPECT_EQ("completed", leaves[0]["$properties"]["install_state"].asString());
}

// The current slide's dot is drawn opaque white, the others half transparent.
TEST_F(InstallFrameTest, ClickingADotShowsThatSlide) {
    InstallFrame* page = Open(kEnglish);
    EXPECT_EQ(0, page->GetCurrentSlide());
    // Slides are decoded on a worker and come a moment after they are asked for.
    const auto shows = [page](int slide) {
        return KvTest::PumpUntil([&] { return page->GetCurrentSlide() == slide; }, 5000);
    };
    // Samples the middle of the dot, 4 pixels in from its left edge, and asks for exact white,
    // which sets the opaque dot apart from the half-transparent ones.
    const auto dotIsWhite = [page](int dot) {
        const wxImage image = ScreenGrab::Of(page->GetOverlay());
        return ScreenGrab::At(image, page->GetDotX()[dot] + 4, 449) == *wxWHITE;
    };
    EXPECT_TRUE(dotIsWhite(0));
    ReleaseOverlay(page, page->GetDotX()[3] + 4, 449);
    EXPECT_TRUE(shows(3));
    // The slide number and the painted dots are awaited separately, since the number can change
    // before the overlay is redrawn.
    EXPECT_TRUE(KvTest::PumpUntil([&] { return dotIsWhite(3) && !dotIsWhite(0); }, 5000));
    ReleaseOverlay(page, page->GetDotX()[5], 449);  // left edge: no hit
    EXPECT_EQ(3, page->GetCurrentSlide());
}

// Real pointer input: dragging the slide area moves the window with the pointer. The grabbed
// point stays under the pointer, so a drag that starts on the close icon ends on it and asks
// before quitting.
TEST_F(InstallFrameTest, DraggingTheSlidesMovesTheWindow) {
    InstallFrame* page = Open(kEnglish);
    page->Move(wxPoint(100, 100));
    KvTest::PumpEvents(100);
    // The position is read back after the pumping, not taken to be (100, 100), because the window
    // manager may place the window elsewhere.
    const wxPoint before = page->GetPosition();
    KvTest::UserInput::Drag(page->GetOverlay(), wxPoint(400, 200), wxPoint(60, 40));
    EXPECT_EQ(before + wxPoint(60, 40), page->GetPosition());

    // The last argument is the distance to drag, not the end point. Releasing on the icon opens
    // the quit box, which is answered with Continue so that the page stays.
    wxTEST_DIALOG(KvTest::UserInput::Drag(page->GetOverlay(), wxPoint(790, 28), wxPoint(-50, 30)),
                  ExpectBox(wxID_OK));
    // The two drags add up: 60 - 50 = 10 across and 40 + 30 = 70 down.
    EXPECT_EQ(before + wxPoint(10, 70), page->GetPosition());
    EXPECT_TRUE(page->IsShown());
}
