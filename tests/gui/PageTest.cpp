#include "gui/PageTest.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/KvLangManager.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "common/TestEnv.h"
#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "ui/AgreementFrame.h"
#include "ui/PageDialogs.h"

namespace KvTest {

namespace {

std::string BrowserLogPath() {
    return TestEnv::Root() + "/browser.log";
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<Json::Value> AllEvents() {
    return LocalVendor::Shared().Telemetry();
}

}  // namespace

void PageTest::SetUpTestSuite() {
    ASSERT_TRUE(LocalVendor::Shared().Started());
    LocalVendor::Shared().ExportEnvironment();
    setenv("KV_BROWSER_LOG", BrowserLogPath().c_str(), 1);
}

void PageTest::SetUp() {
    m_exitRequestsBefore = ExitMainLoopRequests();
    m_eventsBefore = AllEvents().size();
    m_browserBefore = Lines(BrowserLogPath()).size();
}

void PageTest::TearDown() {
    KvDownloader::PageDialogs::SetPathAnswer(nullptr);
    for (wxWindow* window : wxTopLevelWindows) {
        window->Destroy();
    }
    PumpEvents(50);
    UseLanguage(0);
}

void PageTest::UseLanguage(int index) {
    KvDownloader::ConfigManager::GetInstance()->SetLanguageIndex(index);
    KvDownloader::KvLangManager::GetInstance()->Reload();
}

void PageTest::FetchPackageAddress() {
    KvDownloader::ConfigManager* config = KvDownloader::ConfigManager::GetInstance();
    if (!config->GetDownloadURL().empty()) {
        return;
    }
    auto* page = new KvDownloader::AgreementFrame("Pilvo");
    for (int i = 0; i < 200 && config->GetDownloadURL().empty(); ++i) {
        PumpEvents(25);
    }
    page->Destroy();
    PumpEvents(20);
    ASSERT_FALSE(config->GetDownloadURL().empty());
}

wxString PageTest::TableText(const std::string& key, int index) {
    std::istringstream table(KvDownloader::KvLangManager::EmbeddedTable());
    for (std::string line; std::getline(table, line);) {
        if (line.compare(0, key.size() + 1, key + ",") != 0) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) {
            fields.push_back(field);
        }
        return index < static_cast<int>(fields.size()) ? wxString::FromUTF8(fields[index])
                                                       : wxString();
    }
    return wxString();
}

void PageTest::Click(wxWindow* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

void PageTest::Release(wxWindow* window, const wxPoint& at) {
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(window);
    up.SetPosition(at);
    window->GetEventHandler()->ProcessEvent(up);
}

std::vector<Json::Value> PageTest::Events(size_t count, int ms) const {
    std::vector<Json::Value> events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        PumpEvents(20);
        const std::vector<Json::Value> all = AllEvents();
        events.assign(all.begin() + std::min(m_eventsBefore, all.size()), all.end());
    } while (events.size() < count && std::chrono::steady_clock::now() < deadline);
    return events;
}

std::vector<Json::Value> PageTest::Events(const std::string& action, size_t count, int ms) const {
    std::vector<Json::Value> matching;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        matching.clear();
        for (const Json::Value& event : Events(0, 0)) {
            if (event["$action"].asString() == action) {
                matching.push_back(event);
            }
        }
    } while (matching.size() < count && std::chrono::steady_clock::now() < deadline);
    return matching;
}

std::vector<std::string> PageTest::BrowserOpened() const {
    const std::vector<std::string> all = Lines(BrowserLogPath());
    return std::vector<std::string>(all.begin() + std::min(m_browserBefore, all.size()), all.end());
}

int PageTest::ExitRequests() const {
    return ExitMainLoopRequests() - m_exitRequestsBefore;
}

}  // namespace KvTest
