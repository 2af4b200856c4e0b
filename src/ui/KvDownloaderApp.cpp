/*
 * Takes the program from its command line to either the first page or an unattended install, and
 * tears it down again. OnInit makes its checks in a fixed order; one that fails sets an exit code
 * and returns false, which ends the program before its main loop starts. Options reach the shared
 * managers only past the single-instance check. What is started then lives in the app's members
 * until OnExit releases it.
 */
#include "ui/KvDownloaderApp.h"

#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdio>

#include "base/CommandLine.h"
#include "base/KvAppExit.h"
#include "base/KvCommon.h"
#include "base/KvExitCode.h"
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
#include "ui/UnattendedInstall.h"

namespace KvDownloader {

namespace {
bool s_endedAsSecondInstance = false;
const char kGdkGlSetting[] = "GDK_GL";
// True only while the variable is one that SkipToolkitOpenGl set itself, so a value of the user's
// own is neither overwritten nor removed.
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
    // The sources are functions, not values: the index is asked for when the language manager
    // calls, so the Reload in ApplyOptions can pick up an index set just before it.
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

CommandLine KvDownloaderApp::ReadCommandLine() const {
    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    return CommandLine(arguments, ConfigManager::LanguageCodes());
}

void KvDownloaderApp::ShowUsage(const CommandLine& line) {
    wxString text = CommandLine::Usage(ConfigManager::LanguageCodes());
    if (!line.IsValid()) {
        text = line.GetError() + "\n\n" + text;
        KV_LOG_ERROR("Bad command line: %s", line.GetError());
    }
#ifdef __WXMSW__
    // A program without a console has nowhere to print unless the administrator redirected
    // its output, which a quiet install implies.
    if (line.GetMode() != CommandLine::Mode::kQuiet) {
        wxMessageBox(text, "Pilvo", line.IsValid() ? wxICON_INFORMATION : wxICON_ERROR);
        return;
    }
#endif
    const std::string utf8 = text.utf8_string();
    std::fputs(utf8.c_str(), line.IsValid() ? stdout : stderr);
    std::fflush(line.IsValid() ? stdout : stderr);
}

bool KvDownloaderApp::OpenLogCopy(const CommandLine& line) {
    // An empty path means no copy was asked for: the test stops there, CopyTo is not called and
    // start-up goes on.
    if (line.GetLogCopy().empty() || KvLogger::GetInstance().CopyTo(line.GetLogCopy())) {
        return true;
    }
    const std::string message = "Cannot write the log file: " + line.GetLogCopy().utf8_string();
    std::fprintf(stderr, "%s\n", message.c_str());
    KV_LOG_ERROR("%s", wxString::FromUTF8(message));
    return false;
}

void KvDownloaderApp::ApplyOptions(const CommandLine& line) {
    if (line.IsTelemetryOff()) {
        TrackReportManager::GetInstance()->SetEnabled(false);
    }
    KV_LOG_INFO("Command line options: mode %d, lang '%s', dir '%s', log '%s', notelemetry %d",
                static_cast<int>(line.GetMode()), line.GetLanguage(), line.GetInstallDir(),
                line.GetLogCopy(), line.IsTelemetryOff() ? 1 : 0);
    ConfigManager* config = ConfigManager::GetInstance();
    if (!line.GetLanguage().empty()) {
        // The index is the code's position in the same list the command line was read against. It
        // is set first so that the save and the reload after it find the new language.
        config->SetLanguageIndex(ConfigManager::LanguageCodes().Index(line.GetLanguage()));
        config->SetConfigToFile();
        KvLangManager::GetInstance()->Reload();
    }
    if (!line.GetInstallDir().empty()) {
        config->SetInstallPath(line.GetInstallDir());
    }
}

bool KvDownloaderApp::OnInit() {
    WithdrawToolkitOpenGlSetting();
    ConnectLayers();
    const CommandLine line = ReadCommandLine();
    // A bad line wins over a request for help: ShowUsage puts the error above the usage text and
    // the exit code is kExitBadCommandLine. Help alone ends with kExitInstalled.
    if (!line.IsValid() || line.WantsHelp()) {
        ShowUsage(line);
        SetExitCode(line.IsValid() ? kExitInstalled : kExitBadCommandLine);
        return false;
    }
    if (!OpenLogCopy(line)) {
        SetExitCode(kExitBadCommandLine);
        return false;
    }
    // A member, because the lock holds only while the object lives; a local one would let a second
    // instance start as soon as OnInit returned.
    m_checker = std::make_unique<wxSingleInstanceChecker>();
    if (m_checker->IsAnotherRunning()) {
        KV_LOG(wxString("[DEBUG] ") + "KvDownloader is opened ");
        m_checker.reset();
        s_endedAsSecondInstance = true;
        // A person who started us twice has the first window; a deployment has a failure.
        SetExitCode(line.IsUnattended() ? kExitInstallerRunning : kExitInstalled);
        return false;
    }
    // Options come after the instance check because a language option is written to the
    // configuration file, and a refused second start leaves that file alone.
    ApplyOptions(line);
    KvToolkitLog::Install();
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxPNGHandler);
    m_stallProbe.reset(GuiStallProbe::StartIfWanted());
    if (line.IsUnattended()) {
        m_unattended =
            std::make_unique<UnattendedInstall>(line.GetMode() == CommandLine::Mode::kPassive);
        // Its end may come at once, and only a running main loop can be ended.
        CallAfter([this] { m_unattended->Start(); });
        return true;
    }
    m_startup = std::make_unique<KvStartup>();
    m_startup->ShowFirstPage();
    return true;
}

int KvDownloaderApp::OnExit() {
    // Requests still in flight are abandoned; no transfer thread outlives the application.
    WebSession::ShutdownAll();
    m_startup.reset();
    m_stallProbe.reset();
    m_unattended.reset();
    // The lock goes last: until the pages, the probe and the install are gone, another start is
    // still refused.
    m_checker.reset();
    return 0;
}

// Defined here, not in the header, because the unique_ptr members need complete types to be
// destroyed and the header only forward-declares some of them.
KvDownloaderApp::KvDownloaderApp() = default;
KvDownloaderApp::~KvDownloaderApp() = default;

}  // namespace KvDownloader
