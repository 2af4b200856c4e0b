#include "ui/KvDownloaderApp.h"

#include <wx/display.h>
#include <wx/image.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

#include <future>

#include "base/KvCommon.h"
#include "base/KvLangManager.h"
#include "base/KvLogger.h"
#include "base/KvToolkitLog.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "net/WebSession.h"
#include "trackReport/TrackReportManager.h"
#include "ui/AgreementFrame.h"
#include "ui/KvDownloadFrame.h"
#include "ui/KvFontWarmUp.h"
#include "ui/KvResourceImage.h"
#include "ui/PageDialogs.h"

namespace KvDownloader {

namespace {
bool s_endedAsSecondInstance = false;
const char kGdkGlSetting[] = "GDK_GL";
bool s_gdkGlSettingOurs = false;
}  // namespace

void KvDownloaderApp::SkipToolkitOpenGl() {
#ifdef __WXGTK__
    // A setting of the user's own is left as it is.
    if (!wxGetEnv(kGdkGlSetting, nullptr)) {
        s_gdkGlSettingOurs = wxSetEnv(kGdkGlSetting, "disable");
    }
#endif
}

void KvDownloaderApp::WithdrawToolkitOpenGlSetting() {
    if (s_gdkGlSettingOurs) {
        wxUnsetEnv(kGdkGlSetting);
        s_gdkGlSettingOurs = false;
    }
}

bool KvDownloaderApp::EndedAsSecondInstance() {
    return s_endedAsSecondInstance;
}

void KvDownloaderApp::ConnectLayers() {
    KvLangManager::SetSources([] { return ConfigManager::GetInstance()->GetLanguageIndex(); },
                              [] { return FileManager::GetInstance()->GetTempDir(); });
    ConfigManager::ServerApiHooks hooks;
    hooks.showFailureNotice = [](wxWindow* page, const wxString& message) {
        PageDialogs::ShowNotice(page, message);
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
    WithdrawToolkitOpenGlSetting();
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
    // The side picture decodes beside the rest of the first page's building.
    KvResourceImage::Prefetch(KvDownloadFrame::kLeftPicture,
                              KvDownloadFrame::LeftPictureSize(wxDisplay().GetScaleFactor()));
    // The page's language and texts, and the fonts they are drawn in, are made while the
    // toolkit makes its first window; the page asks for them only after that, and their
    // singletons wait for a construction under way. The toolkit makes its table of languages
    // on first use and without a lock, so the worker makes it first and the first window
    // waits for it (GetLayoutDirection).
    std::promise<void> languages;
    m_languagesReady = languages.get_future().share();
    KvFontWarmUp::Prepare();
    std::future<void> settings = std::async(std::launch::async, [&languages] {
        wxUILocale::GetLanguageInfo(wxLANGUAGE_ENGLISH);
        languages.set_value();
        ConfigManager::GetInstance();
        KvLangManager::GetInstance();
        KvFontWarmUp::Load(&AgreementFrame::FontsToLoad);
    });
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

wxLayoutDirection KvDownloaderApp::GetLayoutDirection() const {
    if (m_languagesReady.valid()) {
        m_languagesReady.wait();
    }
    return wxApp::GetLayoutDirection();
}

int KvDownloaderApp::OnExit() {
    // Requests still in flight are abandoned; no transfer thread outlives the application.
    WebSession::ShutdownAll();
    m_checker.reset();
    return 0;
}

KvDownloaderApp::~KvDownloaderApp() = default;

}  // namespace KvDownloader
