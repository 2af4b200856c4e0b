/*
 * Checks disk space and write access, and starts the download and the install through the
 * program's shared managers. The class holds no object state; what is shared is one replaceable
 * disk-space query that both space checks pass through. The install reads from the same configured
 * download path that the download is given, so the download has to come first.
 */
#include "ui/InstallSteps.h"

#include <wx/filename.h>

#include "download/DownloaderManager.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "installmanager/InstallManager.h"
#include "trackReport/TrackReportManager.h"
#include "ui/SettingRules.h"

namespace KvDownloader {

namespace {

// A function-local static is built on first use, so the query can be set even during static
// initialisation.
InstallSteps::DiskSpaceQuery& DiskSpaceQuerySlot() {
    static InstallSteps::DiskSpaceQuery query;
    return query;
}

bool HasEnoughDiskSpace(const wxString& path, int neededMiB) {
    const InstallSteps::DiskSpaceQuery& query = DiskSpaceQuerySlot();
    if (query) {
        return query(path, neededMiB);
    }
    return FileManager::GetInstance()->HasEnoughDiskSpace(path, neededMiB);
}

}  // namespace

void InstallSteps::SetDiskSpaceQuery(DiskSpaceQuery query) {
    DiskSpaceQuerySlot() = std::move(query);
}

bool InstallSteps::FolderHasSpace(const wxString& installPath) {
    return HasEnoughDiskSpace(installPath, SettingRules::kInstallFolderMiB);
}

bool InstallSteps::ExecutableDriveHasSpace() {
    return HasEnoughDiskSpace(ConfigManager::GetExecutablePath(),
                              SettingRules::kExecutableDriveMiB);
}

bool InstallSteps::FolderIsWritable(const wxString& installPath) {
    FileManager* files = FileManager::GetInstance();
    if (wxFileName::DirExists(installPath)) {
        return files->CheckDirWritable(installPath);
    }
    wxFileName folder = wxFileName::DirName(installPath);
    // Climbs to the nearest path that exists: with just /opt present, /opt/a/b loses b, then a,
    // and /opt is tested. The directory count stops the loop at the root.
    while (folder.GetDirCount() > 0 && !wxFileName::Exists(folder.GetPath())) {
        folder.RemoveLastDir();
    }
    // A file where a folder must go can never hold the installation.
    return wxFileName::DirExists(folder.GetPath()) && wxFileName::IsDirWritable(folder.GetPath());
}

void InstallSteps::BeginDownload(wxEvtHandler* sink) {
    TrackReportManager::GetInstance()->ReportDownload("start", "", true, "", -1, 0);
    ConfigManager* config = ConfigManager::GetInstance();
    DownloaderManager::GetInstance()->StartDownload(config->GetDownloadURL(),
                                                    config->GetDownloadPath(), sink);
}

bool InstallSteps::BeginInstall(wxEvtHandler* sink) {
    // Reported before StartInstall answers, so a refused install has a reported start as well.
    TrackReportManager::GetInstance()->ReportInstall("start", "", true, "", 0);
    ConfigManager* config = ConfigManager::GetInstance();
    return InstallManager::GetInstance()->StartInstall(config->GetDownloadPath(),
                                                       config->GetInstallPath(), sink);
}

}  // namespace KvDownloader
