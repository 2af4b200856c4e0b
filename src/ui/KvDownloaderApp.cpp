#include "ui/KvDownloaderApp.h"

#include <wx/image.h>

#include "base/KvLogger.h"
#include "base/KvToolkitLog.h"
#include "net/WebSession.h"
#include "trackReport/TrackReportManager.h"
#include "ui/AgreementFrame.h"

namespace KvDownloader {

namespace {
bool s_endedAsSecondInstance = false;
}  // namespace

bool KvDownloaderApp::EndedAsSecondInstance() {
    return s_endedAsSecondInstance;
}

bool KvDownloaderApp::OnInit() {
    m_checker = new wxSingleInstanceChecker();
    if (m_checker->IsAnotherRunning()) {
        KV_LOG(wxString("[DEBUG] ") + "KvDownloader is opened ");
        delete m_checker;
        m_checker = nullptr;
        s_endedAsSecondInstance = true;
        return false;
    }
    KvToolkitLog::Install();
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxPNGHandler);
    TrackReportManager* tracker = TrackReportManager::GetInstance();
    tracker->ReportAppStart("init");
    tracker->ReportScreenView();
    ShowFirstPage();
    return true;
}

void KvDownloaderApp::ShowFirstPage() {
    auto* page = new AgreementFrame("Pilvo");
    page->Show();
}

int KvDownloaderApp::OnExit() {
    // Requests still in flight are abandoned; no transfer thread outlives the application.
    WebSession::ShutdownAll();
    delete m_checker;
    m_checker = nullptr;
    return 0;
}

KvDownloaderApp::~KvDownloaderApp() {
    delete m_checker;
}

}  // namespace KvDownloader
