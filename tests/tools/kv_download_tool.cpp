// Downloads one address into one file the way the install page does, and exits with the
// outcome: 0 on success, the error code of a failure, 1 when nothing came within 60 s.
//
//   kv_download_tool URL SAVE_PATH [MAX_FILE_BYTES]
//
// With MAX_FILE_BYTES no file of this process may grow past that size, and a write past it
// fails instead of ending the process, as on a full disk.
#include <signal.h>
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/timer.h>

#include <cstdlib>

#include "download/Downloader.h"
#include "net/WebSession.h"

namespace {

class DownloadApp : public wxApp {
public:
    bool OnInit() override {
        if (argc < 3) {
            return false;
        }
        m_sink.Bind(KvDownloader::EVT_DOWNLOAD_SUCCESS, [this](wxCommandEvent&) { End(0); });
        m_sink.Bind(KvDownloader::EVT_DOWNLOAD_FAIL,
                    [this](wxCommandEvent& event) { End(static_cast<int>(event.GetExtraLong())); });
        m_deadline.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { End(1); });
        m_deadline.StartOnce(60000);
        m_downloader = new KvDownloader::Downloader("", "", 1);
        if (!m_downloader->StartDownload(argv[1], argv[2], &m_sink)) {
            // A refused start still posts its failure (all but a bad parts count).
            m_deadline.StartOnce(5000);
        }
        return true;
    }
    // The exit status; the toolkit ignores what OnExit returns.
    int OnRun() override {
        wxApp::OnRun();
        return m_result;
    }
    int OnExit() override {
        delete m_downloader;
        KvDownloader::WebSession::ShutdownAll();
        return wxApp::OnExit();
    }

private:
    void End(int result) {
        m_result = result;
        m_deadline.Stop();
        ExitMainLoop();
    }

    wxEvtHandler m_sink;
    wxTimer m_deadline;
    KvDownloader::Downloader* m_downloader = nullptr;
    int m_result = 1;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(DownloadApp);

int main(int argc, char** argv) {
    if (argc > 3) {
        const rlim_t bytes = std::strtoull(argv[3], nullptr, 10);
        const rlimit limit = {bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
            return 2;
        }
    }
    KvDownloader::WebSession::GlobalInit();
    return wxEntry(argc, argv);
}
