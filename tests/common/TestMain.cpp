#include "common/TestMain.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/PrivateDisplay.h"
#include "common/TestEnv.h"
#include "net/WebSession.h"
#include "ui/KvDownloaderApp.h"

namespace KvTest {

namespace {

int s_exitMainLoopRequests = 0;

class TestApp : public wxApp {
public:
    bool OnInit() override {
        wxImage::AddHandler(new wxJPEGHandler);
        wxImage::AddHandler(new wxPNGHandler);
        // Tests close windows all the time; only an explicit request counts as an exit.
        SetExitOnFrameDelete(false);
        return true;
    }
    // The tests run without a main loop; code that ends the program is only counted.
    void ExitMainLoop() override { ++s_exitMainLoopRequests; }

    // A failed toolkit check fails the test instead of waiting on a dialog nobody answers.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override {
        ADD_FAILURE_AT(wxString(file).utf8_string().c_str(), line)
            << "toolkit assertion \"" << wxString(cond) << "\" in " << wxString(func) << ": "
            << wxString(msg);
    }
};

}  // namespace

int RunGuiTests(int argc, char** argv) {
    TestEnv::Init();
    KvDownloader::KvDownloaderApp::ConnectLayers();
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it to register them) must work without a display.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    PrivateDisplay display;
    if (!std::getenv("KV_SHARED_DISPLAY") && !display.Start()) {
        std::fprintf(stderr, "No private X server (Xvfb); using DISPLAY as it is\n");
    }
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The toolkit did not start (display: %s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "none");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    KvDownloader::WebSession::ShutdownAll();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}

int ExitMainLoopRequests() {
    return s_exitMainLoopRequests;
}

void PumpEvents(int ms) {
    PumpUntil([] { return false; }, ms);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoop> own;
    if (!loop) {
        own.reset(new wxEventLoop);
        loop = own.get();
    }
    wxEventLoopActivator activate(loop);
    for (;;) {
        // Dispatch never waits long and a stream of events cannot keep the loop here past the
        // deadline: a plain Dispatch() blocks when the pending event went elsewhere.
        while (loop->Pending() && std::chrono::steady_clock::now() < deadline) {
            loop->DispatchTimeout(10);
        }
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool PumpPending(int timeoutMs) {
    return PumpUntil([] { return !wxEventLoopBase::GetActive()->Pending(); }, timeoutMs);
}

}  // namespace KvTest
