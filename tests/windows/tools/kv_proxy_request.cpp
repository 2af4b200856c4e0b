// Fetches each address in turn through the web layer, as the installer's requests go (the
// system's proxy included), and prints one line per address:
//
//   kv_proxy_request URL...
//   -> "URL status N bytes M" or "URL failed ERROR"
//
// Exits 0 when every line was printed, 1 when an answer did not come within 60 s.
#include <wx/app.h>
#include <wx/timer.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/KvWebRequestEvent.h"
#include "net/WebSession.h"

namespace {

class ProxyRequestApp : public wxApp {
public:
    bool OnInit() override {
        for (int i = 1; i < argc; ++i) {
            m_urls.push_back(argv[i]);
        }
        m_session = KvDownloader::WebSession::New();
        m_sink.Bind(KvDownloader::EVT_WEBREQUEST_STATE, &ProxyRequestApp::OnState, this);
        m_deadline.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ExitMainLoop(); });
        m_deadline.StartOnce(60000);
        Next();
        return true;
    }
    int OnRun() override {
        wxApp::OnRun();
        return m_next > m_urls.size() ? 0 : 1;
    }
    int OnExit() override {
        KvDownloader::WebSession::ShutdownAll();
        return wxApp::OnExit();
    }

private:
    void Next() {
        if (m_next >= m_urls.size()) {
            ++m_next;
            ExitMainLoop();
            return;
        }
        m_request = m_session.CreateRequest(&m_sink, m_urls[m_next++]);
        m_request.Start();
    }

    void OnState(KvDownloader::KvWebRequestEvent& event) {
        const auto state = event.GetState();
        if (state == KvDownloader::WebRequest::State_Completed) {
            std::printf("%s status %d bytes %lld\n", m_urls[m_next - 1].utf8_str().data(),
                        event.GetResponse().GetStatus(),
                        static_cast<long long>(m_request.GetBytesReceived()));
        } else if (state == KvDownloader::WebRequest::State_Failed) {
            std::printf("%s failed %s\n", m_urls[m_next - 1].utf8_str().data(),
                        event.GetErrorDescription().utf8_str().data());
        } else {
            return;
        }
        std::fflush(stdout);
        Next();
    }

    std::vector<wxString> m_urls;
    size_t m_next = 0;
    KvDownloader::WebSession m_session;
    KvDownloader::WebRequest m_request;
    wxEvtHandler m_sink;
    wxTimer m_deadline;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ProxyRequestApp);

int main(int argc, char** argv) {
    KvDownloader::WebSession::GlobalInit();
    return wxEntry(argc, argv);
}
