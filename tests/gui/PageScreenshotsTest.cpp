/*
 * Opens the agreement, setting and install pages in one language after another and saves a PNG of
 * the result for people to look at. The automatic checks are coarse: a pixel of the expected
 * colour, or bright text somewhere inside a rectangle. A page is built after UseLanguage, grabbed
 * through Shoot and destroyed before the next language starts. The install page needs a package
 * address first, and its download is stopped so that a made-up progress event decides what is
 * drawn.
 */
#include <gtest/gtest.h>

#include <wx/stattext.h>

#include "common/TestMain.h"
#include "download/Downloader.h"
#include "download/DownloaderManager.h"
#include "gui/PageTest.h"
#include "gui/ScreenGrab.h"
#include "ui/AgreementFrame.h"
#include "ui/InstallFrame.h"
#include "ui/KvButton.h"
#include "ui/KvColours.h"
#include "ui/KvImageCarousel.h"
#include "ui/SettingFrame.h"

using namespace KvDownloader;
using KvTest::PageTest;
using KvTest::ScreenGrab;

namespace {

// The index goes to UseLanguage; the code merely names the PNG and the failing language in
// messages.
const struct {
    int index;
    const char* code;
} kLanguages[] = {{0, "en"},       {1, "vi"},  {2, "ja"},     {3, "ko"}, {4, "de"},
                  {5, "fr"},       {6, "es"},  {7, "it"},     {8, "pt"}, {9, "es_Es"},
                  {10, "zh-Hant"}, {11, "pl"}, {12, "pt-br"}, {13, "ar"}};

class PageScreenshotsTest : public PageTest {
protected:
    // Returns the same image it saves, so the checks look at the pixels a person sees in the PNG.
    wxImage Shoot(wxFrame* page, const std::string& name) {
        page->Show();
        page->Raise();
        KvTest::PumpEvents(300);
        const wxImage image = ScreenGrab::Of(page);
        ScreenGrab::Save(image, name);
        return image;
    }

    // Some pixel inside area is much brighter than the page's grey: text was drawn there.
    static bool HasText(const wxImage& image, const wxRect& area) {
        // A pixel counts when its summed channel distance to white is smaller than to the panel
        // grey; an empty rectangle means there was none.
        return !ScreenGrab::Bounds(image, area,
                                   ScreenGrab::CloserTo(*wxWHITE, KvColours::PanelGrey()))
                    .IsEmpty();
    }
};

}  // namespace

TEST_F(PageScreenshotsTest, AgreementPage) {
    for (const auto& language : kLanguages) {
        UseLanguage(language.index);
        auto* page = new AgreementFrame("Pilvo");
        const wxImage image = Shoot(page, std::string("agreement_") + language.code);
        const wxRect agree(page->GetAgreeButton()->GetPosition(),
                           page->GetAgreeButton()->GetSize());
        // Samples 6 pixels in from the button's left edge at half its height, away from the
        // centre.
        EXPECT_TRUE(
            ScreenGrab::Near(KvColours::AccentYellow(),
                             ScreenGrab::At(image, agree.x + 6, agree.y + agree.height / 2)))
            << language.code;
        EXPECT_TRUE(HasText(
            image, wxRect(page->GetTextCtrl()->GetPosition(), page->GetTextCtrl()->GetSize())))
            << language.code;
        // Destroy only queues the deletion of a top-level window; the pumping after it lets that
        // happen before the next page is built.
        page->Destroy();
        KvTest::PumpEvents(20);
    }
}

TEST_F(PageScreenshotsTest, SettingPage) {
    // Always enough space, so the picture does not depend on the disk of the machine.
    SettingFrame::SetDiskSpaceQuery([](const wxString&, int) { return true; });
    for (const auto& language : kLanguages) {
        UseLanguage(language.index);
        auto* page = new SettingFrame("Pilvo");
        const wxImage image = Shoot(page, std::string("setting_") + language.code);
        // The area runs from x 299 to 825, the right edge of the 826-pixel page.
        EXPECT_TRUE(HasText(image, wxRect(299, 56, 527, 50))) << language.code;
        page->Destroy();
        KvTest::PumpEvents(20);
    }
    // The query is static and would otherwise outlast this test.
    SettingFrame::SetDiskSpaceQuery(nullptr);
}

TEST_F(PageScreenshotsTest, InstallPage) {
    FetchPackageAddress();
    for (const auto& language : kLanguages) {
        UseLanguage(language.index);
        auto* page = new InstallFrame("Pilvo");
        DownloaderManager::GetInstance()->StopDownload();
        wxCommandEvent progress(EVT_DOWNLOAD_PROGRESS);
        progress.SetInt(45);
        progress.SetExtraLong(734003);
        // ProcessEvent runs the handlers before it returns, so the page has the progress before it
        // is shown.
        page->GetEventHandler()->ProcessEvent(progress);
        // The first slide comes from a worker, the others are added once the page is up.
        page->Show();
        EXPECT_TRUE(KvTest::PumpUntil(
            [page] {
                // Nine images have the indexes 0 to 8, so Play(8) below shows the last one and
                // Play(6) the seventh.
                return page->GetCarousel()->GetCurrentIndex() == 0 &&
                       page->GetCarousel()->GetImageCount() == 9;
            },
            5000));
        const wxImage image = Shoot(page, std::string("install_") + language.code);
        EXPECT_TRUE(HasText(
            image, wxRect(page->GetStatusText()->GetPosition(), page->GetStatusText()->GetSize())))
            << language.code;
        // The last slide carries the two-line headline instead of a caption.
        page->GetCarousel()->Play(8);
        EXPECT_TRUE(KvTest::PumpUntil([page] { return page->GetCurrentSlide() == 8; }, 5000));
        Shoot(page, std::string("install_headline_") + language.code);
        // Slide 7, in its language's variant or the picture alone under the caption.
        page->GetCarousel()->Play(6);
        EXPECT_TRUE(KvTest::PumpUntil([page] { return page->GetCurrentSlide() == 6; }, 5000));
        Shoot(page, std::string("install_slide7_") + language.code);
        page->Destroy();
        KvTest::PumpEvents(20);
    }
}
