/*
 * Starts a program with fork and exec and follows it by polling waitpid. Wait is the one place
 * that reaps the child; Running, Kill and Terminate rely on it, and the status it stores answers
 * later calls.
 */
#include "common/ChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace KvTest {

ChildProcess::ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> env) {
    m_pid = fork();
    if (m_pid == 0) {
        for (const auto& kv : env) {
            // Runs after the fork, so the test's own environment stays unchanged.
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        }
        std::vector<char*> args;
        for (auto& a : argv) {
            args.push_back(&a[0]);
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; Wait then reports 127.
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    Kill();
}

int ChildProcess::Wait(int timeoutMs) {
    if (m_reaped) {
        return m_status;
    }
    if (m_pid <= 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_reaped = true;
            // A signal death maps above 128: SIGKILL, number 9, gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ChildProcess::Running() {
    return m_pid > 0 && !m_reaped && Wait(0) == -1;
}

void ChildProcess::Kill() {
    if (Running()) {
        kill(m_pid, SIGKILL);
        // Collects the killed child, which would otherwise stay a zombie.
        Wait(5000);
    }
}

void ChildProcess::Terminate(int timeoutMs) {
    if (Running()) {
        kill(m_pid, SIGTERM);
        if (Wait(timeoutMs) == -1) {
            Kill();
        }
    }
}

int ChildProcess::Run(std::vector<std::string> argv, std::map<std::string, std::string> env,
                      int timeoutMs) {
    ChildProcess child(std::move(argv), std::move(env));
    const int status = child.Wait(timeoutMs);
    // Kill may store 137, but the status taken before it still returns the time-out as -1.
    child.Kill();
    return status;
}

}  // namespace KvTest
