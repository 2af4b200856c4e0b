#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "base/KvWorker.h"
#include "platform/Platform.h"

namespace KvDownloader {

class InstallProcess;
class PackageCheck;

// Posted to the page that started the installation: progress carries the estimated percent
// in its int, failure the error code in its int.
wxDECLARE_EVENT(EVT_INSTALL_PROGRESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_INSTALL_SUCCESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_INSTALL_FAIL, wxCommandEvent);

// Runs the downloaded package silently and elevated into the chosen folder, watches it once a
// second, and when it has ended records the settings, starts the product and deletes the
// package. The package is checked on a worker (a signature check reads the whole file), it is
// launched on another (the consent prompt waits for a person), and the product is started and
// the package deleted on a third; the rest happens on the GUI thread. Derives from wxTimer to
// be an event handler; its ticks come from a timer it owns.
class Installer : public wxTimer {
public:
    Installer();
    ~Installer() override;

    // False when refused at once; a package that fails its check, or whose launch fails,
    // is told to the sink as a failure.
    bool StartInstall(const wxString& packagePath, const wxString& installPath,
                      wxEvtHandler* eventSink);
    // Stops watching; a running package keeps running.
    void StopInstall();
    // True from the launch until the package has ended or the watch is stopped.
    bool IsInstalling() const;

    // Runs a command synchronously and logs its output; the install flow does not use it.
    static long ExecuteCommand(const wxString& command, int flags);

protected:
    // The one place the package is started, on a worker thread; tests put a stand-in here.
    virtual ElevatedLaunch LaunchPackage(const wxString& packagePath, const wxString& parameters);
    // The one place the package's exit code is read; false when it cannot be.
    virtual bool ReadExitCode(ProcessHandle process, unsigned long* exitCode);
    // The clock that times the consent prompt's answer.
    virtual std::chrono::steady_clock::time_point Now() const;

private:
    void RunInstaller(const wxString& packagePath, const wxString& installPath);
    // The check's verdict, back on the GUI thread.
    void OnPackageChecked(const std::shared_ptr<PackageCheck>& check);
    // Asks for the consent prompt on a worker; the answer comes back to OnLaunched.
    void LaunchTrusted();
    // The launch's result as it comes back from the worker; its process is closed with it,
    // should a stop drop it.
    struct Launched {
        explicit Launched(const ElevatedLaunch& launch);
        ElevatedLaunchResult result;
        unsigned long error;
        OwnedProcess process;
    };
    // False when the installation ends here; the sink is then still to be told.
    bool OnLaunched(Launched& launch, std::chrono::steady_clock::duration answeredIn);
    // A declined consent prompt: asked again after a pause, or the end when a policy declines.
    bool HandleDecline(std::chrono::steady_clock::duration answeredIn);
    void FailLaunch(int code, const wxString& reason);
    void OnInstallTimer(wxTimerEvent& event);
    int QueryInstallProgress();
    void HandleInstallSuccess();
    void HandleInstallFail(int code);
    void ResetState();
    // How the desktop's shell took the product's start, on the worker.
    struct ProductStart {
        DesktopStart how = DesktopStart::NotNeeded;
        std::string error;
    };
    // Back on the GUI thread once the product is started and the package deleted.
    void OnInstallFinished(const std::string& product, const ProductStart& started);
    // When we run elevated the desktop's shell has started the product, never we ourselves;
    // otherwise we start it here.
    static void StartProduct(const wxString& product, const ProductStart& started);
    // Worker: deletes the package, trying again a few times while it is still held.
    static void DeletePackage(const wxString& package, const std::atomic<bool>& stop);
    void Post(const wxEventType& type, int value);

    int m_iTickCount = 0;
    std::unique_ptr<wxTimer> m_pTimer;
    wxWeakRef<wxEvtHandler> m_pEventSink;
    std::unique_ptr<InstallProcess> m_pProcess;
    int m_iErrorCode = 0;
    // From the check until the launch has returned.
    std::shared_ptr<PackageCheck> m_pCheck;
    wxString m_strPackagePath;
    wxString m_strParameters;
    int m_iInstantDeclines = 0;
    std::unique_ptr<wxTimer> m_pPromptTimer;
    OwnedProcess m_hProcess;
    // As the last poll read it; Platform::kStillActive while the package runs.
    unsigned long m_ulExitCode = Platform::kStillActive;

    // Last of the members: they are joined before anything else of the installer ends.
    KvWorker m_checker{this};
    KvWorker m_launcher{this};
    KvWorker m_finisher{this};

    // Polls that found the package still running; the progress estimate grows with it.
    static int s_iPollCount;
};

}  // namespace KvDownloader
