#include "installmanager/Installer.h"

#include <wx/arrstr.h>
#include <wx/utils.h>

#include "base/KvCommon.h"
#include "base/KvLogger.h"
#include "base/KvTimings.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "installmanager/InstallProcess.h"
#include "installmanager/PackageCheck.h"
#include "trackReport/TrackReportManager.h"

namespace KvDownloader {

wxDEFINE_EVENT(EVT_INSTALL_PROGRESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_INSTALL_SUCCESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_INSTALL_FAIL, wxCommandEvent);

int Installer::s_iPollCount = 0;

namespace {

const int kTickMs = 1000;
const int kDeleteAttempts = 6;
// A package that has just ended may hold its file a moment longer (seen under wine).
const int kDeleteWaitMs = 100;
const char kProductExe[] = "Pilvo.exe";
// No person answers the consent prompt this fast: a decline this quick, twice in a row, comes
// from a policy that denies elevation, and asking again would only spin.
const std::chrono::milliseconds kInstantDecline(1000);
const int kInstantDeclinesToGiveUp = 2;
// Between two prompts: time for a person to reach the page instead.
const int kPromptGapMs = 1000;

}  // namespace

Installer::Installer() : m_pProcess(std::make_unique<InstallProcess>()) {}

Installer::~Installer() {
    ResetState();
}

bool Installer::StartInstall(const wxString& packagePath, const wxString& installPath,
                             wxEvtHandler* eventSink) {
    if (packagePath.empty() || installPath.empty()) {
        HandleInstallFail(InstallPathEmpty);
        KV_LOG_ERROR("file path and install path can not null");
        return false;
    }
    if (eventSink) {
        m_pEventSink = eventSink;
    }
    // Each installation estimates its progress from its own start.
    s_iPollCount = 0;
    m_pProcess->SetState(InstallProcess::Running);
    RunInstaller(packagePath, installPath);
    return true;
}

void Installer::StopInstall() {
    ResetState();
}

bool Installer::IsInstalling() const {
    return m_pProcess->GetState() == InstallProcess::Running;
}

ElevatedLaunch Installer::LaunchPackage(const wxString& packagePath, const wxString& parameters) {
    return Platform::LaunchElevated(packagePath.utf8_string(), parameters.utf8_string());
}

void Installer::RunInstaller(const wxString& packagePath, const wxString& installPath) {
    m_strPackagePath = packagePath;
    m_strParameters = " /S /CUSTOM_INSTALL_DIR=\"" + installPath + "\"";
    m_iInstantDeclines = 0;
    const std::string package = packagePath.utf8_string();
    const std::string address = ConfigManager::GetInstance()->GetDownloadURL().utf8_string();
    m_checker.Run(
        [package, address](const std::atomic<bool>&) {
            return std::make_shared<PackageCheck>(wxString::FromUTF8(package),
                                                  wxString::FromUTF8(address));
        },
        [this](const std::shared_ptr<PackageCheck>& check) { OnPackageChecked(check); });
}

void Installer::OnPackageChecked(const std::shared_ptr<PackageCheck>& check) {
    // Held until the launch returns, so the file checked is the file started.
    m_pCheck = check;
    if (!m_pCheck->IsTrusted()) {
        KV_LOG_ERROR("Install refused, package not trusted: %s", m_pCheck->GetReason());
        FailLaunch(ExecuteInstallerFailed, "install refused: " + m_pCheck->GetReason());
        m_pCheck.reset();
        HandleInstallFail(m_iErrorCode);
        m_pProcess->SetState(InstallProcess::Idle);
        return;
    }
    LaunchTrusted();
}

void Installer::LaunchTrusted() {
    KV_LOG_DEBUG("install command : %s %s", m_strPackagePath, m_strParameters);
    const auto asked = Now();
    const std::string package = m_strPackagePath.utf8_string();
    const std::string parameters = m_strParameters.utf8_string();
    // The launch returns only once a person has answered the consent prompt: the page keeps
    // running meanwhile.
    m_launcher.Run(
        [this, package, parameters](const std::atomic<bool>&) {
            return std::make_shared<Launched>(
                LaunchPackage(wxString::FromUTF8(package), wxString::FromUTF8(parameters)));
        },
        [this, asked](const std::shared_ptr<Launched>& launched) {
            if (!OnLaunched(*launched, Now() - asked)) {
                HandleInstallFail(m_iErrorCode);
                m_pProcess->SetState(InstallProcess::Idle);
            }
        });
}

Installer::Launched::Launched(const ElevatedLaunch& launch)
    : result(launch.result), error(launch.error), process(launch.process) {}

bool Installer::OnLaunched(Launched& launch, std::chrono::steady_clock::duration answeredIn) {
    if (launch.result == ElevatedLaunchResult::Declined) {
        return HandleDecline(answeredIn);
    }
    m_pCheck.reset();
    if (launch.result == ElevatedLaunchResult::Failed) {
        const int error = static_cast<int>(launch.error);
        FailLaunch(SystemError, wxString::Format("install fail, code: %d", error));
        KV_LOG_ERROR("Install fial. error:%d", error);
        return false;
    }
    m_hProcess = std::move(launch.process);
    KV_LOG_DEBUG("install process:%p", static_cast<void*>(m_hProcess.get()));
    if (!m_hProcess) {
        // Without a handle the end of the package can never be seen.
        KV_LOG_ERROR("Install started without a process handle, cannot watch it");
        FailLaunch(SystemError, "install fail, no process handle");
        return false;
    }
    m_pTimer = std::make_unique<wxTimer>();
    m_pTimer->Bind(wxEVT_TIMER, &Installer::OnInstallTimer, this);
    m_pTimer->Start(KvTimings::Ms(kTickMs), wxTIMER_CONTINUOUS);
    return true;
}

bool Installer::HandleDecline(std::chrono::steady_clock::duration answeredIn) {
    m_iInstantDeclines = answeredIn < kInstantDecline ? m_iInstantDeclines + 1 : 0;
    if (m_iInstantDeclines == kInstantDeclinesToGiveUp) {
        KV_LOG_ERROR("Elevation declined at once %d times in a row, denied by policy",
                     m_iInstantDeclines);
        FailLaunch(PermissionDenied, "install fail, elevation denied by policy");
        m_pCheck.reset();
        return false;
    }
    KV_LOG_ERROR("Getting user permission timed out, retry");
    // Asked again from the event loop, so the page can be used, and closed, in between. One
    // timer for every prompt: the next is asked from this timer's own event.
    if (!m_pPromptTimer) {
        m_pPromptTimer = std::make_unique<wxTimer>();
        m_pPromptTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LaunchTrusted(); });
    }
    m_pPromptTimer->StartOnce(KvTimings::Ms(kPromptGapMs));
    return true;
}

void Installer::FailLaunch(int code, const wxString& reason) {
    TrackReportManager::GetInstance()->ReportInstall(kStateCompleted, "", false,
                                                     reason.utf8_string(), code);
    m_iErrorCode = code;
}

void Installer::OnInstallTimer(wxTimerEvent&) {
    if (!m_pEventSink) {
        return;
    }
    ++m_iTickCount;
    const int progress = QueryInstallProgress();
    KV_LOG_DEBUG("InstallProcess:%d", progress);
    if (progress < 100) {
        Post(EVT_INSTALL_PROGRESS, progress);
    } else if (m_ulExitCode != 0) {
        // The package could not do its work (a folder it could not write, for one).
        KV_LOG_ERROR("The package's installation failed, its exit code: %lu", m_ulExitCode);
        FailLaunch(InstallFailed, wxString::Format("install fail, exit code: %lu", m_ulExitCode));
        HandleInstallFail(InstallFailed);
    } else {
        HandleInstallSuccess();
    }
}

bool Installer::ReadExitCode(ProcessHandle process, unsigned long* exitCode) {
    return Platform::GetProcessExitCode(process, exitCode);
}

std::chrono::steady_clock::time_point Installer::Now() const {
    return std::chrono::steady_clock::now();
}

int Installer::QueryInstallProgress() {
    unsigned long exitCode = Platform::kStillActive;
    if (m_hProcess && !ReadExitCode(m_hProcess.get(), &exitCode)) {
        // Not knowing is no end: an installation taken for finished would start the product
        // half installed.
        KV_LOG_ERROR("install process exit code cannot be read, still watching");
        exitCode = Platform::kStillActive;
    }
    KV_LOG_DEBUG("install process exitCode:%lu", exitCode);
    m_ulExitCode = exitCode;
    if (exitCode == Platform::kStillActive) {
        ++s_iPollCount;
        return s_iPollCount < 25 ? 4 * s_iPollCount : 99;
    }
    m_hProcess.reset();
    return 100;
}

void Installer::HandleInstallSuccess() {
    // The package has ended: nothing more to watch while the installation is finished.
    m_pTimer->Stop();
    ConfigManager* config = ConfigManager::GetInstance();
    config->SetConfigToFile();
    const wxString productPath =
        config->GetInstallPath() + wxString(Platform::PathSeparator()) + kProductExe;
    // Empty when the package left no product to start.
    const std::string product = FileManager::GetInstance()->IsPathExist(productPath)
                                    ? productPath.utf8_string()
                                    : std::string();
    const std::string folder = config->GetInstallPath().utf8_string();
    const std::string package = config->GetDownloadPath().utf8_string();
    // A call into the desktop's shell, and a package holding its file a moment after its end,
    // held the page 230 and 200 ms under wine: both wait on the worker.
    m_finisher.Run(
        [product, folder, package](const std::atomic<bool>& stop) {
            auto started = std::make_shared<ProductStart>();
            if (!product.empty()) {
                started->how = Platform::StartAsDesktopUser(product, folder, &started->error);
            }
            DeletePackage(wxString::FromUTF8(package), stop);
            return started;
        },
        [this, product](const std::shared_ptr<ProductStart>& started) {
            OnInstallFinished(product, *started);
        });
}

void Installer::OnInstallFinished(const std::string& product, const ProductStart& started) {
    if (!product.empty()) {
        StartProduct(wxString::FromUTF8(product), started);
    }
    TrackReportManager::GetInstance()->ReportInstall(
        kStateCompleted, wxString::Format("%d", m_iTickCount).utf8_string(), true, "", 0);
    Post(EVT_INSTALL_SUCCESS, 0);
    KV_LOG_DEBUG("Install success");
    ResetState();
}

void Installer::StartProduct(const wxString& product, const ProductStart& started) {
    if (started.how == DesktopStart::Started) {
        KV_LOG_DEBUG("Product started by the desktop's shell");
        return;
    }
    if (started.how == DesktopStart::Failed) {
        // Not with our administrator rights instead: the user starts it from its shortcut.
        KV_LOG_ERROR("Product not started: the desktop's shell could not start it: %s",
                     started.error);
        return;
    }
    // The argument form keeps a folder with blanks in one piece.
    const wxWCharBuffer program = product.wc_str();
    const wchar_t* argv[] = {program.data(), nullptr};
    if (wxExecute(argv, wxEXEC_ASYNC) == 0) {
        KV_LOG_DEBUG("Open fail. ");
    }
}

void Installer::DeletePackage(const wxString& package, const std::atomic<bool>& stop) {
    FileManager* files = FileManager::GetInstance();
    for (int i = 0; i < kDeleteAttempts && !stop; ++i) {
        if (i > 0) {
            wxMilliSleep(kDeleteWaitMs);  // the system's pace, not ours: never scaled
        }
        const bool inUse = files->IsFileInUse(package);
        KV_LOG_DEBUG("delete tmp file, bUse:%d", inUse ? 1 : 0);
        if (!inUse) {
            files->RemoveFile(package);
            return;
        }
    }
}

void Installer::HandleInstallFail(int code) {
    if (!m_pEventSink) {
        return;
    }
    KV_LOG_ERROR("Install fail! ErrorCode: %d (%s)", code, GetErrorMessage(code));
    Post(EVT_INSTALL_FAIL, code);
    ResetState();
}

void Installer::ResetState() {
    m_checker.Cancel();
    // Returns once the consent prompt is answered: the prompt cannot be taken back.
    m_launcher.Cancel();
    m_finisher.Cancel();
    m_iTickCount = 0;
    m_pEventSink = nullptr;
    if (m_pTimer) {
        m_pTimer->Stop();
        m_pTimer.reset();
    }
    if (m_pPromptTimer) {
        m_pPromptTimer->Stop();
    }
    m_pCheck.reset();
    m_pProcess->SetState(InstallProcess::Idle);
    m_hProcess.reset();
}

void Installer::Post(const wxEventType& type, int value) {
    wxCommandEvent event(type, wxID_ANY);
    event.SetInt(value);
    wxPostEvent(m_pEventSink, event);
}

long Installer::ExecuteCommand(const wxString& command, int flags) {
    wxArrayString output;
    wxArrayString errors;
    const long result = wxExecute(command, output, errors, flags);
    KV_LOG_DEBUG("ExecuteCommand command:%s result:%d", command, static_cast<int>(result));
    for (const wxString& line : output) {
        KV_LOG_DEBUG("ExecuteCommand output:%s", line);
    }
    for (const wxString& line : errors) {
        KV_LOG_DEBUG("ExecuteCommand error:%s", line);
    }
    return result;
}

}  // namespace KvDownloader
