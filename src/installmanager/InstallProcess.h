#pragma once

#include <wx/process.h>

namespace KvDownloader {

// A child process record for the installer. The install flow starts its package through the
// platform layer and only uses the state field; OnTerminate serves a process started through
// this object with redirected streams.
class InstallProcess : public wxProcess {
public:
    enum State {
        Idle = 0,
        Running = 1,
        EndedOk = 2,
        EndedWithError = 3,
    };

    InstallProcess();

    int GetState() const { return m_iState; }
    void SetState(int state) { m_iState = state; }

    void OnTerminate(int pid, int status) override;

private:
    int m_iState = Idle;
};

}  // namespace KvDownloader
