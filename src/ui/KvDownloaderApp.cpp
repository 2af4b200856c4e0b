#include "ui/KvDownloaderApp.h"

#include <wx/image.h>

#include "base/KvCommon.h"
#include "base/KvLangManager.h"
#include "base/KvLogger.h"
#include "base/KvToolkitLog.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "net/WebSession.h"
#include "trackReport/TrackReportManager.h"
#include "ui/AgreementFrame.h"
#include "ui/KvResourceImage.h"
#include "ui/PageDialogs.h"

namespace KvDownloader {

namespace {
bool s_endedAsSecondInstance = false;
}  // namespace

bool KvDownloaderApp::EndedAsSecondInstance() {
    return s_endedAsSecondInstance;
}

void KvDownloaderApp::ConnectLayers() {
    KvLangManager::SetSources([] { return ConfigManager::GetInstance()->GetLanguageIndex(); },
                              [] { return FileManager::GetInstance()->GetTempDir(); });
    ConfigManager::ServerApiHooks hooks;
    hooks.showFailureNotice = [](wxWindow* page, const wxString& message) {
        return PageDialogs::ShowNotice(page, message);
    };
    hooks.reportUrlFailure = [](const std::string& error, int retryCount, int code) {
        TrackReportManager::GetInstance()->ReportDownload(kStateCompleted, "", false, error,
                                                          retryCount, code);
    };
    hooks.reportGotoWeb = [] {
        TrackReportManager::GetInstance()->ReportInstall("GotoWeb", "", false, "", 0);
    };
    ConfigManager::SetServerApiHooks(std::move(hooks));
}

bool KvDownloaderApp::OnInit() {
    ConnectLayers();
    m_checker = std::make_unique<wxSingleInstanceChecker>();
    if (m_checker->IsAnotherRunning()) {
        KV_LOG(wxString("[DEBUG] ") + "KvDownloader is opened ");
        m_checker.reset();
        s_endedAsSecondInstance = true;
        return false;
    }
    KvToolkitLog::Install();
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxPNGHandler);
    // The largest decodes on the way to the first page run beside the rest of its building.
    KvResourceImage::Prefetch("images/left.jpg");
    KvResourceImage::Prefetch("images/app_icon.png");
    // The page's language and texts, made while the pictures decode.
    ConfigManager::GetInstance();
    KvLangManager::GetInstance();
    ShowFirstPage();
    return true;
}

// Telemetry's machine queries and the server requests are not needed for the first paint, so
// they wait for it; they still go out in their order: start, screen view, then the requests.
void KvDownloaderApp::ShowFirstPage() {
    auto* page = new AgreementFrame("Pilvo", AgreementFrame::Requests::kLater);
    page->CallAfterFirstPaint([page] {
        TrackReportManager* tracker = TrackReportManager::GetInstance();
        tracker->ReportAppStart("init");
        tracker->ReportScreenView();
        page->StartServerRequests();
    });
    page->Show();
}

int KvDownloaderApp::OnExit() {
    // Requests still in flight are abandoned; no transfer thread outlives the application.
    WebSession::ShutdownAll();
    m_checker.reset();
    return 0;
}

KvDownloaderApp::~KvDownloaderApp() = default;

}  // namespace KvDownloader
