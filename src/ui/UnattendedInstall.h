#pragma once

#include <wx/event.h>
#include <wx/timer.h>

namespace KvDownloader {

// The administrator's install: no agreement or setting page, no questions. It makes the
// checks the setting page makes, waits for the package address, then downloads and installs
// with no window at all (quiet) or under the install page alone (passive), and ends the
// program with the exit code of the outcome.
class UnattendedInstall : public wxEvtHandler {
public:
    explicit UnattendedInstall(bool passive);
    ~UnattendedInstall() override;

    // Call from the event loop: the end may come at once.
    void Start();

private:
    // The exit code of the first check that fails, or kExitInstalled when all pass.
    int CheckMachine() const;
    void OnAddressWait(wxTimerEvent& event);
    void Proceed();
    void BeginInstall();
    void End(int exitCode);

    void OnDownloadSuccess(wxCommandEvent& event);
    void OnDownloadFail(wxCommandEvent& event);
    void OnInstallSuccess(wxCommandEvent& event);
    void OnInstallFail(wxCommandEvent& event);

    bool m_bPassive;
    bool m_bEnded = false;
    wxTimer m_addressWait;
};

}  // namespace KvDownloader
