#include "common/PrivateDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace KvTest {

namespace {
constexpr int kFirstDisplay = 1000;
constexpr int kDisplaySpan = 30000;
constexpr int kAttempts = 20;
}  // namespace

PrivateDisplay::~PrivateDisplay() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

bool PrivateDisplay::Start() {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int n = kFirstDisplay + (getpid() * 7 + attempt * 131) % kDisplaySpan;
        if (TryStart(n)) {
            setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
            return true;
        }
    }
    return false;
}

bool PrivateDisplay::TryStart(int n) {
    int ready[2];
    if (pipe(ready) != 0) {
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (pid == 0) {
        // The server must not outlive a test process that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ready[0]);
        // Keep the server's start-up chatter out of the test output.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDERR_FILENO);
        }
        const std::string display = ":" + std::to_string(n);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
               "1600x1200x24", "-nolisten", "tcp", "-nolisten", "unix", "-nolock",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    // The server writes its display number and a line feed once it accepts connections (EOF
    // means it failed). Read the whole line: closing early makes its second write fatal.
    std::string answer;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') {
        answer += c;
    }
    close(ready[0]);
    if (c == '\n' && !answer.empty()) {
        m_pid = pid;
        return true;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
}

}  // namespace KvTest
