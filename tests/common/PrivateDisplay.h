#pragma once

#include <sys/types.h>

namespace KvTest {

// An X server of this test process's own (Xvfb), so that its windows are never covered by
// another test's windows and its simulated clicks never land in another test, however many
// tests run at once. It listens only on an abstract local socket and takes no lock file, so
// it leaves nothing in /tmp and never takes a display number xvfb-run would pick.
class PrivateDisplay {
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Starts the server and points DISPLAY at it; false (DISPLAY unchanged) when it cannot.
    bool Start();

private:
    // One try on display number n: true once the server reports it is ready.
    bool TryStart(int n);

    pid_t m_pid = -1;
};

}  // namespace KvTest
