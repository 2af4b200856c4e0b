#include "ui/KvDownloaderApp.h"

#include <wx/image.h>
#include <wx/utils.h>

#include "base/KvCommon.h"
#include "base/KvLangManager.h"
#include "base/KvLogger.h"
#include "base/KvToolkitLog.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "net/WebSession.h"
#include "trackReport/TrackReportManager.h"
#include "ui/GuiStallProbe.h"
#include "ui/KvStartup.h"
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
    m_stallProbe.reset(GuiStallProbe::StartIfWanted());
    m_startup = std::make_unique<KvStartup>();
    m_startup->ShowFirstPage();
    return true;
}

int KvDownloaderApp::OnExit() {
    // Requests still in flight are abandoned; no transfer thread outlives the application.
    WebSession::ShutdownAll();
    m_startup.reset();
    m_stallProbe.reset();
    m_checker.reset();
    return 0;
}

KvDownloaderApp::KvDownloaderApp() = default;
KvDownloaderApp::~KvDownloaderApp() = default;

}  // namespace KvDownloader
