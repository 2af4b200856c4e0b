#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <memory>

namespace KvDownloader {

class Installer;

// The process-wide entry to the installation: refuses while product programs run or another
// installation is being watched, and hands the rest to its Installer.
class InstallManager {
public:
    static InstallManager* GetInstance();
    virtual ~InstallManager();

    bool StartInstall(const wxString& packagePath, const wxString& installPath,
                      wxEvtHandler* eventSink);
    // Stops watching the package; the package itself keeps running.
    bool StopInstall();

private:
    InstallManager();
    InstallManager(const InstallManager&) = delete;
    InstallManager& operator=(const InstallManager&) = delete;

    std::unique_ptr<Installer> m_pInstaller;
};

}  // namespace KvDownloader
