// Asks the vendor API for the channel of its own executable file, the way the installer does,
// and exits 0 once the answer is stored (1 after 20 s without one). Tests run it under other
// file names to see how the name travels.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "filemanager/ConfigManager.h"
#include "net/WebSession.h"

namespace {

class ChannelRequestApp : public wxApp {
public:
    bool OnInit() override {
        m_page = new wxFrame(nullptr, wxID_ANY, "page");
        KvDownloader::ConfigManager::GetInstance()->RequestChannelInfoByID(m_page);
        m_timer.Bind(wxEVT_TIMER, &ChannelRequestApp::OnTick, this);
        m_timer.Start(20);
        return true;
    }
    int OnExit() override {
        KvDownloader::WebSession::ShutdownAll();
        return m_result;
    }

private:
    void OnTick(wxTimerEvent&) {
        const bool stored = !KvDownloader::ConfigManager::GetInstance()->GetChannel().empty();
        if (stored || ++m_ticks > 1000) {
            m_result = stored ? 0 : 1;
            m_timer.Stop();
            m_page->Destroy();
            ExitMainLoop();
        }
    }

    wxFrame* m_page = nullptr;
    wxTimer m_timer;
    int m_ticks = 0;
    int m_result = 1;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ChannelRequestApp);

int main(int argc, char** argv) {
    KvDownloader::WebSession::GlobalInit();
    return wxEntry(argc, argv);
}
