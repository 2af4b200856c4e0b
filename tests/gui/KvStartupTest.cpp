#include <gtest/gtest.h>

#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "gui/PageTest.h"
#include "ui/AgreementFrame.h"
#include "ui/KvButton.h"
#include "ui/KvStartup.h"
#include "ui/KvTextCtrlWithArrow.h"
#include "ui/PageDialogs.h"
#include "ui/SettingFrame.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

class StartupTest : public PageTest {};

size_t Asked(const std::string& path) {
    return LocalVendor::Shared().Requests(path).size();
}

}  // namespace

// A first page that is not painted (not shown yet, as a start minimised or hidden before its
// first paint leaves it) still sends the start's events and requests, and once shown the run
// goes on to "Install" as usual.
TEST_F(StartupTest, APageNeverPaintedStillStartsTheRun) {
    UseLanguage(kEnglish);
    const size_t countryBefore = Asked("/v1/app/get_country_info");
    const size_t addressBefore = Asked("/v1/app/get_software");
    KvStartup startup;
    auto* page = new AgreementFrame("Pilvo", AgreementFrame::Requests::kLater);
    startup.Begin(page);

    EXPECT_EQ(1u, Events("app_start", 1, 10000).size());
    EXPECT_EQ(1u, Events("screen_view", 1, 10000).size());
    EXPECT_TRUE(PumpUntil(
        [&] {
            return Asked("/v1/app/get_country_info") > countryBefore &&
                   Asked("/v1/app/get_software") > addressBefore;
        },
        10000));
    EXPECT_FALSE(page->IsShown());

    page->Show();
    ASSERT_TRUE(ScreenGrab::WaitShown(page));
    Click(page->GetAgreeButton());
    SettingFrame* setting = FindShown<SettingFrame>();
    ASSERT_NE(nullptr, setting);
    TempFolder folder;
    PageDialogs::SetPathAnswer([&](wxDialog&) { return wxString::FromUTF8(folder.Path()); });
    Release(setting->GetPathBox());
    EXPECT_TRUE(PumpUntil([&] { return setting->GetInstallButton()->IsEnabled(); }, 10000));
    // Sent once, although the page has now been painted too.
    EXPECT_EQ(1u, Events("app_start").size());
}
