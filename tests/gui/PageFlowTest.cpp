#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <algorithm>
#include <filesystem>

#include "base/KvTimings.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "filemanager/ConfigManager.h"
#include "gui/PageTest.h"
#include "ui/AgreementFrame.h"
#include "ui/InstallFrame.h"
#include "ui/KvButton.h"
#include "ui/KvProgressBar.h"
#include "ui/KvTextCtrlWithArrow.h"
#include "ui/PageDialogs.h"
#include "ui/SettingFrame.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

class PageFlowTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        KvTimings::SetScale(0.2);
        setenv("KV_DEMO_INSTALL_MS", "300", 1);
        setenv("KV_DEMO_TRACE", (m_folder / "started.txt").c_str(), 1);
    }

    void TearDown() override {
        unsetenv("KV_DEMO_INSTALL_MS");
        unsetenv("KV_DEMO_TRACE");
        KvTimings::SetScale(1.0);
        PageTest::TearDown();
    }

    // The demo package is what the local vendor's package address serves, or nothing.
    static void ServePackage(bool serve) {
        const std::filesystem::path served =
            std::filesystem::path(LocalVendor::Shared().FilesDir()) / LocalVendor::PackageName();
        if (serve) {
            std::filesystem::copy_file(std::string(KV_DEMO_DIR) + "/" + LocalVendor::PackageName(),
                                       served, std::filesystem::copy_options::overwrite_existing);
        } else {
            std::filesystem::remove(served);
        }
    }

    // Agrees, picks the test's folder and waits until "Install" can be pressed.
    SettingFrame* AgreeAndChooseFolder() {
        auto* agreement = OpenPage<AgreementFrame>(kEnglish);
        Click(agreement->GetAgreeButton());
        SettingFrame* setting = FindShown<SettingFrame>();
        if (!setting) {
            ADD_FAILURE() << "no setting page";
            return nullptr;
        }
        PageDialogs::SetPathAnswer([&](wxDialog&) { return wxString::FromUTF8(m_folder.Path()); });
        Release(setting->GetPathBox());
        EXPECT_TRUE(WaitFor([&] { return setting->GetInstallButton()->IsEnabled(); }, 10000));
        return setting;
    }

    template <class Condition>
    static bool WaitFor(Condition condition, int ms) {
        return PumpUntil(condition, ms);
    }

    TempFolder m_folder;
};

}  // namespace

// A whole run through the three pages: agree, choose a folder, install; the package is
// downloaded from the local vendor, installed into the folder, the product started, and the
// program asked to end.
TEST_F(PageFlowTest, AgreeChooseInstallAndEnd) {
    ServePackage(true);
    SettingFrame* setting = AgreeAndChooseFolder();
    ASSERT_NE(nullptr, setting);
    const std::string folder = m_folder / "Pilvo";
    ASSERT_EQ(wxString::FromUTF8(folder), ConfigManager::GetInstance()->GetInstallPath());

    Click(setting->GetInstallButton());
    InstallFrame* install = FindShown<InstallFrame>();
    ASSERT_NE(nullptr, install);
    EXPECT_FALSE(setting->IsShown());
    // Asked to quit during the download, the user chooses "Continue": the run goes on.
    wxTEST_DIALOG(install->Close(), ExpectBox(wxID_OK));
    EXPECT_TRUE(install->IsShown());
    EXPECT_EQ(0, ExitRequests());
    ASSERT_TRUE(WaitFor([&] { return ExitRequests() > 0; }, 30000))
        << install->GetStatusText()->GetLabel();

    EXPECT_EQ(1, ExitRequests());
    EXPECT_EQ(100, install->GetProgressBar()->GetValue());
    EXPECT_EQ("Installing : 100%", install->GetStatusText()->GetLabel());
    // The product runs on its own; give it a moment to leave its trace.
    EXPECT_TRUE(WaitFor([&] { return TempFolder::Exists(m_folder / "started.txt"); }, 10000));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::vector<std::string> outcomes;
    for (const auto& event : Events(0, 500)) {
        const std::string action = event["$action"].asString();
        if (action == "download" || action == "install") {
            outcomes.push_back(action + " " + event["$properties"]["action_type"].asString() + " " +
                               event["$properties"]["action_success"].asString());
        }
    }
    // Each event is a request of its own, so the order they reach the server in is the
    // network's: "download completed" and "install start" leave a moment apart.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ((std::vector<std::string>{"download completed true", "download start true",
                                        "install completed true", "install start true"}),
              outcomes);
}

// The package is missing on the server: after the downloader's retries the error box names
// the code, and "OK" opens the package address in the browser and ends the program.
TEST_F(PageFlowTest, AgreeThenADownloadThatFailsForGoodOffersTheBrowser) {
    ServePackage(false);
    SettingFrame* setting = AgreeAndChooseFolder();
    ASSERT_NE(nullptr, setting);
    // The box may open while the click is still being handled: a busy machine lets the
    // retries end before the test code runs again.
    wxString title;
    InstallFrame* install = nullptr;
    const auto installUntilTheBox = [&] {
        Click(setting->GetInstallButton());
        install = FindShown<InstallFrame>();
        return WaitFor([&] { return !title.empty(); }, 30000);
    };
    wxTEST_DIALOG(installUntilTheBox(), ExpectNotice(&title));
    EXPECT_NE(nullptr, install);
    EXPECT_TRUE(title.StartsWith("Seems like the installer package got a little lost.")) << title;
    EXPECT_TRUE(title.Contains("(Error : 2") && title.EndsWith(")")) << title;  // a download code
    const std::vector<std::string> opened = BrowserOpened();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(ConfigManager::GetInstance()->GetDownloadURL().utf8_string(), opened[0]);
    EXPECT_NE(std::string::npos, opened[0].find(LocalVendor::PackageName()));
    EXPECT_EQ(1, ExitRequests());
}
