#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace KvTest {

// A program started by a test, with extra environment variables; killed on destruction if
// it still runs.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Exit status, or -1 when it did not end within timeoutMs (it keeps running).
    int Wait(int timeoutMs);
    bool Running();
    void Kill();
    // Asks it to end (SIGTERM), and kills it when it has not ended within timeoutMs.
    void Terminate(int timeoutMs);

    // Starts, waits and returns the exit status (-1 on time-out, after killing it).
    static int Run(std::vector<std::string> argv, std::map<std::string, std::string> env = {},
                   int timeoutMs = 30000);

private:
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_reaped = false;
};

}  // namespace KvTest
