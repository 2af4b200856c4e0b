/*
 * Lets one installation start at a time through a shared object built on first use. StartInstall
 * first asks its Installer whether it is busy, then FileManager for running product programs, and
 * only then forwards the paths and the event sink. A false result may come from either check or
 * from the Installer itself; the log tells the two checks apart.
 */
#include "installmanager/InstallManager.h"

#include <wx/arrstr.h>
#include <wx/thread.h>

#include "base/KvLogger.h"
#include "filemanager/FileManager.h"
#include "installmanager/Installer.h"

namespace KvDownloader {

InstallManager* InstallManager::GetInstance() {
    static wxMutex mutex;
    static InstallManager* instance = nullptr;
    wxMutexLocker lock(mutex);
    if (!instance) {
        instance = new InstallManager;
    }
    return instance;
}

InstallManager::InstallManager() : m_pInstaller(std::make_unique<Installer>()) {}

InstallManager::~InstallManager() = default;

bool InstallManager::StartInstall(const wxString& packagePath, const wxString& installPath,
                                  wxEvtHandler* eventSink) {
    KV_LOG_DEBUG("start install. file:%s, path:%s ", packagePath, installPath);
    if (m_pInstaller->IsInstalling()) {
        KV_LOG_ERROR("other task installing...");
        return false;
    }
    const wxArrayString running = FileManager::GetInstance()->GetRunningProcesses();
    if (!running.empty()) {
        wxString names;
        for (const wxString& name : running) {
            // The separator precedes every name but the first: "Pilvo.exe, Pilvo-worker.exe".
            names << (names.empty() ? "" : ", ") << name;
        }
        KV_LOG_ERROR("Cannot install: Pilvo processes are running: %s", names);
        return false;
    }
    return m_pInstaller->StartInstall(packagePath, installPath, eventSink);
}

bool InstallManager::StopInstall() {
    KV_LOG_DEBUG("stop install.");
    if (!m_pInstaller) {
        return false;
    }
    m_pInstaller->StopInstall();
    return true;
}

}  // namespace KvDownloader
