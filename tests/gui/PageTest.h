#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <wx/string.h>
#include <wx/testing.h>
#include <wx/toplevel.h>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "ui/KvMessageBox.h"

#include <string>
#include <vector>

class wxWindow;

namespace KvTest {

// Language indexes of the configuration store the page tests use.
constexpr int kEnglish = 0;
constexpr int kJapanese = 2;
constexpr int kArabic = 13;

// Answers the installer's message box with a button's result.
using ExpectBox = wxExpectDismissableModal<KvDownloader::KvMessageBox>;

// Answers the error box with OK and keeps its title.
class ExpectNotice : public wxExpectModalBase<KvDownloader::KvMessageBox> {
public:
    explicit ExpectNotice(wxString* title) : m_title(title) {}

protected:
    int OnInvoked(KvDownloader::KvMessageBox* box) const override {
        *m_title = box->GetTitle();
        return wxID_OK;
    }

private:
    wxString* m_title;
};

// Pages talk to the local vendor (API and telemetry), open the browser into a log file and
// ask the application to exit through the test application, which only counts the requests.
// Every window a test opens is destroyed after it, and the interface language goes back to
// English.
class PageTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Makes index the interface language, as a remembered "locale" would at start.
    static void UseLanguage(int index);
    // Lets an agreement page fetch the package address from the local vendor, once per
    // process, as a run does before the install page opens.
    static void FetchPackageAddress();
    // The same with an address whose download gets no answer while the test runs: an install
    // page a click opens neither fails its download nor opens the error box meanwhile.
    static void FetchHeldPackageAddress();
    // The translation table's own text of key for a language index (read without the
    // language manager).
    static wxString TableText(const std::string& key, int index);

    // Telemetry events posted since the test began, oldest first; waits up to ms for at least
    // count of them.
    std::vector<Json::Value> Events(size_t count = 0, int ms = 2000) const;
    // Events of one "$action".
    std::vector<Json::Value> Events(const std::string& action, size_t count = 0,
                                    int ms = 2000) const;
    // Addresses opened in the browser since the test began.
    std::vector<std::string> BrowserOpened() const;
    int ExitRequests() const;

    // A page built in the given language and shown.
    template <class Page>
    static Page* OpenPage(int language);

    static wxRect Rect(wxWindow* window) {
        return wxRect(window->GetPosition(), window->GetSize());
    }
    // A real left click on a button (at its centre), or on any window at a point of it (the
    // centre by default); returns once the click, or the release of the button, has been
    // handled.
    static void Click(wxWindow* button);
    static void Release(wxWindow* window, const wxPoint& at = wxDefaultPosition);

    // The shown top-level window of type T, or null.
    template <class T>
    static T* FindShown();

private:
    int m_exitRequestsBefore = 0;
    size_t m_eventsBefore = 0;
    size_t m_browserBefore = 0;
};

template <class Page>
Page* PageTest::OpenPage(int language) {
    UseLanguage(language);
    auto* page = new Page("Pilvo");
    page->Show();
    EXPECT_TRUE(ScreenGrab::WaitShown(page));
    return page;
}

template <class T>
T* PageTest::FindShown() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* page = dynamic_cast<T*>(window); page && page->IsShown()) {
            return page;
        }
    }
    return nullptr;
}

}  // namespace KvTest
