/*
 * Carries an install from the machine checks to the program's exit without asking anything. Start
 * runs the checks, makes the request through ConfigManager and polls on a timer for the package
 * address. Proceed then either opens the install page or starts the download with this object as
 * the event receiver, and in that second case the download and install events drive the remaining
 * steps. Outcomes handled here meet in End, which requests the exit once.
 */
#include "ui/UnattendedInstall.h"

#include "base/KvCommon.h"
#include "base/KvExitCode.h"
#include "base/KvLogger.h"
#include "base/KvTimings.h"
#include "download/Downloader.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "installmanager/Installer.h"
#include "trackReport/TrackReportManager.h"
#include "ui/InstallFrame.h"
#include "ui/InstallSteps.h"
#include "ui/PageDialogs.h"

namespace KvDownloader {

namespace {
// As often as the setting page looks for the address.
constexpr int kAddressTickMs = 200;
}  // namespace

UnattendedInstall::UnattendedInstall(bool passive) : m_bPassive(passive), m_addressWait(this) {
    Bind(wxEVT_TIMER, &UnattendedInstall::OnAddressWait, this);
    Bind(EVT_DOWNLOAD_SUCCESS, &UnattendedInstall::OnDownloadSuccess, this);
    Bind(EVT_DOWNLOAD_FAIL, &UnattendedInstall::OnDownloadFail, this);
    Bind(EVT_INSTALL_SUCCESS, &UnattendedInstall::OnInstallSuccess, this);
    Bind(EVT_INSTALL_FAIL, &UnattendedInstall::OnInstallFail, this);
}

UnattendedInstall::~UnattendedInstall() {
    // No tick may reach this handler once its destruction has begun.
    m_addressWait.Stop();
}

void UnattendedInstall::Start() {
    KV_LOG_INFO("Unattended install (%s) into %s", m_bPassive ? "passive" : "quiet",
                ConfigManager::GetInstance()->GetInstallPath());
    TrackReportManager::GetInstance()->ReportAppStart("init");
    const int failed = CheckMachine();
    // kExitInstalled doubles as "all checks passed". On any other value neither the request nor
    // the timer starts, so no later step can run.
    if (failed != kExitInstalled) {
        End(failed);
        return;
    }
    ConfigManager::GetInstance()->RequestUnattended();
    m_addressWait.Start(KvTimings::Ms(kAddressTickMs));
}

// The order decides which code is reported when several checks would fail: running programs first,
// then write access, then disk space.
int UnattendedInstall::CheckMachine() const {
    const wxArrayString running = FileManager::GetInstance()->GetRunningProcesses();
    if (!running.empty()) {
        KV_LOG_ERROR("Cannot install: Pilvo processes are running: %s", wxJoin(running, ','));
        return kExitProductRunning;
    }
    const wxString folder = ConfigManager::GetInstance()->GetInstallPath();
    if (!InstallSteps::FolderIsWritable(folder)) {
        KV_LOG_ERROR("Cannot install: the folder cannot be written: %s", folder);
        return kExitFolderNotWritable;
    }
    if (!InstallSteps::FolderHasSpace(folder) || !InstallSteps::ExecutableDriveHasSpace()) {
        KV_LOG_ERROR("Cannot install: not enough disk space for %s", folder);
        return kExitDiskSpace;
    }
    return kExitInstalled;
}

void UnattendedInstall::OnAddressWait(wxTimerEvent&) {
    ConfigManager* config = ConfigManager::GetInstance();
    // An address wins over the failure flag. With neither present the timer simply ticks again, as
    // this class sets no limit on the wait. The timer stops before Proceed so that a later tick
    // cannot start a second download.
    if (!config->GetDownloadURL().empty()) {
        m_addressWait.Stop();
        Proceed();
    } else if (config->HasDownloadURLFailed()) {
        m_addressWait.Stop();
        KV_LOG_ERROR("Cannot install: the package address could not be obtained");
        End(kExitNoPackageAddress);
    }
}

void UnattendedInstall::Proceed() {
    if (m_bPassive) {
        // The page downloads, installs and ends the program itself.
        auto* page = new InstallFrame("Pilvo", true);
        page->Show();
        return;
    }
    InstallSteps::BeginDownload(this);
}

void UnattendedInstall::BeginInstall() {
    // A refusal that posts no failure: a product program came up during the download.
    if (!InstallSteps::BeginInstall(this) &&
        !FileManager::GetInstance()->GetRunningProcesses().empty()) {
        End(kExitProductRunning);
    }
}

void UnattendedInstall::End(int exitCode) {
    // The first outcome wins: a later event can neither change the exit code nor request the exit
    // again.
    if (m_bEnded) {
        return;
    }
    m_bEnded = true;
    KV_LOG_INFO("Unattended install ends with exit code %d", exitCode);
    PageDialogs::RequestAppExit(exitCode);
}

void UnattendedInstall::OnDownloadSuccess(wxCommandEvent&) {
    BeginInstall();
}

void UnattendedInstall::OnDownloadFail(wxCommandEvent& event) {
    // The download error travels in the event's extra long, whereas the install error is read from
    // its int.
    const int code = static_cast<int>(event.GetExtraLong());
    KV_LOG_ERROR("Download failed, error %d", code);
    End(ExitCodeForDownloadFailure(code));
}

void UnattendedInstall::OnInstallSuccess(wxCommandEvent&) {
    End(kExitInstalled);
}

void UnattendedInstall::OnInstallFail(wxCommandEvent& event) {
    KV_LOG_ERROR("Installation failed, error %d", event.GetInt());
    End(ExitCodeForInstallFailure(event.GetInt()));
}

}  // namespace KvDownloader
