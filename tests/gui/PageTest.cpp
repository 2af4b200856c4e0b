/*
 * Gives the page tests their common ground: a local vendor, a browser log, real clicks and a clean
 * start. Exit requests, telemetry and browser lines pile up over the whole process, so SetUp notes
 * how many there are and the getters return what came after. The package address also stays in the
 * process-wide configuration; the Fetch methods fill it by building an agreement page and pumping
 * events until the address arrives. TearDown removes the path answer and the windows, then sets
 * the language back.
 */
#include "gui/PageTest.h"

#include <wx/weakref.h>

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
#include "gui/UserInput.h"
#include "ui/AgreementFrame.h"
#include "ui/PageDialogs.h"

namespace KvTest {

namespace {

std::string BrowserLogPath() {
    return TestEnv::Root() + "/browser.log";
}

// A file that does not exist yet gives an empty list, so the count before the first opened address
// is 0.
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

// An agreement page asks the vendor for the package address as it is built.
bool AskForAddress(const std::function<bool(const wxString&)>& arrived) {
    // The caller's test decides what counts as arrived, because an older address may still be
    // stored. The page is never shown; building it is enough to send the request.
    KvDownloader::ConfigManager* config = KvDownloader::ConfigManager::GetInstance();
    auto* page = new KvDownloader::AgreementFrame("Pilvo");
    const bool ok = PumpUntil([&] { return arrived(config->GetDownloadURL()); }, 10000);
    page->Destroy();
    PumpPending(1000);
    return ok;
}

// Real pointer input on a control, returning once the control has handled the event of type
// (its other handlers and any dialog they open included).
template <class Event>
void ClickAndWait(wxWindow* window, const wxPoint& at, const wxEventTypeTag<Event>& type) {
    // The handler refers to this local, so it must be unbound before the function returns.
    int handled = 0;
    const auto count = [&handled](Event& event) {
        ++handled;
        // Without Skip the page's own handlers would not see the event.
        event.Skip();
    };
    // Bound last, it runs before the page's own handlers.
    window->Bind(type, count);
    // Handling the click may destroy the window; the weak reference then turns null and Unbind is
    // left out.
    wxWeakRef<wxWindow> alive(window);
    const wxSize size = window->GetClientSize();
    // The default position stands for the centre: a client area of 77 by 30 gives (38, 15).
    const wxPoint point = at == wxDefaultPosition ? wxPoint(size.x / 2, size.y / 2) : at;
    EXPECT_TRUE(UserInput::Click(window, point)) << window->GetName();
    EXPECT_TRUE(PumpUntil([&handled] { return handled > 0; }, 5000))
        << window->GetName() << " did not get the click";
    if (alive) {
        window->Unbind(type, count);
    }
}

}  // namespace

void PageTest::SetUpTestSuite() {
    ASSERT_TRUE(LocalVendor::Shared().Started());
    LocalVendor::Shared().ExportEnvironment();
    // Set before the first page of the suite is built.
    setenv("KV_BROWSER_LOG", BrowserLogPath().c_str(), 1);
}

void PageTest::SetUp() {
    m_exitRequestsBefore = ExitMainLoopRequests();
    m_eventsBefore = AllEvents().size();
    m_browserBefore = Lines(BrowserLogPath()).size();
}

void PageTest::TearDown() {
    // An answer may hold references to the locals or members of a test that is ending.
    KvDownloader::PageDialogs::SetPathAnswer(nullptr);
    // Destroy queues top-level windows for deletion, so the list can be walked meanwhile; the
    // pumping below deletes them.
    for (wxWindow* window : wxTopLevelWindows) {
        window->Destroy();
    }
    PumpEvents(50);
    UseLanguage(0);
}

void PageTest::UseLanguage(int index) {
    // Both objects are shared by the process, so the language stays until the next call.
    KvDownloader::ConfigManager::GetInstance()->SetLanguageIndex(index);
    KvDownloader::KvLangManager::GetInstance()->Reload();
}

void PageTest::FetchPackageAddress() {
    if (KvDownloader::ConfigManager::GetInstance()->GetDownloadURL().empty()) {
        EXPECT_TRUE(AskForAddress([](const wxString& address) { return !address.empty(); }));
    }
}

void PageTest::FetchHeldPackageAddress() {
    LocalVendor& vendor = LocalVendor::Shared();
    const std::string path = std::string("/held/") + LocalVendor::PackageName();
    LocalVendor::Step held;
    // Ten minutes, far longer than the waits in these tests.
    held.delayMs = 600000;
    ASSERT_TRUE(vendor.Script(path, {held}));
    const std::string body =
        "{\"code\":0,\"data\":{\"package_url\":\"" + vendor.HttpsBase() + path + "\"}}";
    ASSERT_TRUE(
        vendor.Script("/v1/app/get_software",
                      {LocalVendor::Answer(200, body, 1, {{"Content-Type", "application/json"}})}));
    // Asked again even when this process knows an address.
    EXPECT_TRUE(AskForAddress(
        [](const wxString& address) { return address.find("/held/") != wxString::npos; }));
}

wxString PageTest::TableText(const std::string& key, int index) {
    std::istringstream table(KvDownloader::KvLangManager::EmbeddedTable());
    for (std::string line; std::getline(table, line);) {
        // The comma is part of the comparison, so "Install" does not match the row of
        // "Installation Location". Field 0 is the key itself and serves as the text for index 0;
        // index 2 reads the third field.
        if (line.compare(0, key.size() + 1, key + ",") != 0) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) {
            fields.push_back(field);
        }
        // A row too short for the index gives an empty string, as does an unknown key.
        return index < static_cast<int>(fields.size()) ? wxString::FromUTF8(fields[index])
                                                       : wxString();
    }
    return wxString();
}

void PageTest::Click(wxWindow* button) {
    ClickAndWait(button, wxDefaultPosition, wxEVT_BUTTON);
}

void PageTest::Release(wxWindow* window, const wxPoint& at) {
    ClickAndWait(window, at, wxEVT_LEFT_UP);
}

std::vector<Json::Value> PageTest::Events(size_t count, int ms) const {
    std::vector<Json::Value> events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The list is read at least once, even with ms at 0. With count at 0 the loop ends after that
    // first pass, whatever ms is.
    do {
        PumpEvents(20);
        const std::vector<Json::Value> all = AllEvents();
        // The min keeps the start inside the list should it now be shorter than at SetUp.
        events.assign(all.begin() + std::min(m_eventsBefore, all.size()), all.end());
    } while (events.size() < count && std::chrono::steady_clock::now() < deadline);
    return events;
}

std::vector<Json::Value> PageTest::Events(const std::string& action, size_t count, int ms) const {
    std::vector<Json::Value> matching;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        // Each pass reads all events of the test again, so keeping the earlier matches would count
        // them twice. Events(0, 0) pumps for 20 ms, which paces the loop.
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
    // With 3 requests before the test and 4 now, the answer is 1.
    return ExitMainLoopRequests() - m_exitRequestsBefore;
}

}  // namespace KvTest
