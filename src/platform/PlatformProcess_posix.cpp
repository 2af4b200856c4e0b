// Processes on Linux: names from /proc, open files from /proc/*/fd, and the elevated launch
// (directly as root, otherwise through pkexec, whose "dismissed" answer means declined).
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Platform.h"

extern char** environ;

namespace KvDownloader {

struct PlatformProcess {
    pid_t pid = -1;
    bool ended = false;
    unsigned long exitCode = Platform::kStillActive;
    std::string startMark;  // left by the helper's wrapper, removed with the handle
};

namespace {

// pkexec's answers when it did not run the program.
constexpr int kHelperDismissed = 126;
constexpr int kHelperRefused = 127;

std::mutex g_helperMutex;
std::string g_helper;  // empty: pkexec when not root, nothing when root

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsPidName(const char* name) {
    if (!*name) {
        return false;
    }
    for (; *name; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

template <typename Visit>
void ForEachPid(Visit visit) {
    const OpenDir proc(opendir("/proc"));
    if (!proc) {
        return;
    }
    while (const dirent* entry = readdir(proc.get())) {
        if (IsPidName(entry->d_name) && !visit(std::string(entry->d_name))) {
            break;
        }
    }
}

// The executable's file name; the first argument's when the link cannot be read (another
// user's process). Kernel threads have neither and are skipped.
std::string ProcessName(const std::string& pid) {
    char target[4096];
    const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof(target) - 1);
    if (n > 0) {
        std::string name = BaseName(std::string(target, static_cast<size_t>(n)));
        const std::string deleted = " (deleted)";
        if (name.size() > deleted.size() &&
            name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
            name.resize(name.size() - deleted.size());
        }
        return name;
    }
    std::ifstream cmdline("/proc/" + pid + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    return BaseName(argv0);
}

bool PidHoldsFile(const std::string& pid, const struct stat& file) {
    const std::string fdDir = "/proc/" + pid + "/fd";
    const OpenDir fds(opendir(fdDir.c_str()));
    if (!fds) {
        return false;
    }
    while (const dirent* entry = readdir(fds.get())) {
        struct stat st;
        if (IsPidName(entry->d_name) && stat((fdDir + "/" + entry->d_name).c_str(), &st) == 0 &&
            st.st_dev == file.st_dev && st.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

// Windows-style parameters: blanks separate, double quotes group and are dropped.
std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> args;
    std::string current;
    bool quoted = false;
    bool inArg = false;
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) {
                args.push_back(current);
            }
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg) {
        args.push_back(current);
    }
    return args;
}

unsigned long ExitCodeOf(int status) {
    return WIFEXITED(status) ? static_cast<unsigned long>(WEXITSTATUS(status))
                             : 128ul + static_cast<unsigned long>(WTERMSIG(status));
}

// The downloaded package arrives without execute permission. Returns 0 or the errno.
int MakeExecutable(const std::string& file) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) {
        return errno;
    }
    if ((st.st_mode & S_IXUSR) || chmod(file.c_str(), (st.st_mode & 07777) | S_IXUSR) == 0) {
        return 0;
    }
    return errno;
}

int Spawn(const std::vector<std::string>& argv, bool searchPath, pid_t* pid) {
    std::vector<char*> raw;
    for (const auto& a : argv) {
        raw.push_back(const_cast<char*>(a.c_str()));
    }
    raw.push_back(nullptr);
    return searchPath ? posix_spawnp(pid, raw[0], nullptr, nullptr, raw.data(), environ)
                      : posix_spawn(pid, raw[0], nullptr, nullptr, raw.data(), environ);
}

std::string CommandName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string comm;
    std::getline(in, comm);
    return comm;
}

// The helper runs the program through this, which leaves a mark before it becomes the
// program: the helper's own "dismissed" and "refused" answers are exit codes a program may
// end with too, and only the mark tells them apart.
const char kMarkThenRun[] = ": > \"$0\"; exec \"$@\"";

std::string NewStartMark() {
    static std::atomic<int> counter{0};
    const std::string dir = Platform::TempDir();
    return dir.empty()
               ? std::string()
               : dir + "/started-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

bool TakeStartMark(const std::string& mark) {
    return !mark.empty() && unlink(mark.c_str()) == 0;
}

// Has the helper let the program run? The mark says so for certain; without one, the helper
// has become another program (a child that has not yet become the helper still carries our
// own name).
bool HasRun(pid_t pid, const std::string& helperComm, const std::string& mark) {
    if (!mark.empty()) {
        return access(mark.c_str(), F_OK) == 0;
    }
    const std::string comm = CommandName(pid);
    return !comm.empty() && comm != helperComm && comm != CommandName(getpid());
}

// Like the consent prompt on Windows, this blocks until the helper has either replaced itself
// with the program (authorised) or ended (dismissed, refused, or the program already ran).
ElevatedLaunch AwaitHelper(pid_t pid, const std::string& helper, const std::string& mark) {
    const std::string helperComm = BaseName(helper).substr(0, 15);  // the kernel keeps 15
    ElevatedLaunch launch;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            const unsigned long code = ExitCodeOf(status);
            const bool started = TakeStartMark(mark);
            if (code == kHelperDismissed && !started) {
                launch.result = ElevatedLaunchResult::Declined;
            } else if (code == kHelperRefused && !started) {
                launch.error = EACCES;
            } else {
                launch.result = ElevatedLaunchResult::Started;
                launch.process = new PlatformProcess{pid, true, code, std::string()};
            }
            return launch;
        }
        if (r < 0) {
            launch.error = static_cast<unsigned long>(errno);
            return launch;
        }
        if (HasRun(pid, helperComm, mark)) {
            launch.result = ElevatedLaunchResult::Started;
            launch.process = new PlatformProcess{pid, false, Platform::kStillActive, mark};
            return launch;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::vector<std::string> Platform::RunningProcessNames() {
    std::vector<std::string> names;
    ForEachPid([&names](const std::string& pid) {
        const std::string name = ProcessName(pid);
        if (!name.empty()) {
            names.push_back(name);
        }
        return true;
    });
    return names;
}

bool Platform::IsFileInUse(const std::string& path) {
    struct stat file;
    if (path.empty() || stat(path.c_str(), &file) != 0) {
        return false;
    }
    const std::string self = std::to_string(getpid());
    bool inUse = false;
    ForEachPid([&](const std::string& pid) {
        inUse = pid != self && PidHoldsFile(pid, file);
        return !inUse;
    });
    return inUse;
}

// There is no desktop shell to hand a program to; a program run as root keeps root.
bool Platform::IsElevated() {
    return false;
}

DesktopStart Platform::StartAsDesktopUser(const std::string&, const std::string&, std::string*) {
    return DesktopStart::NotNeeded;
}

void Platform::SetElevationHelper(const std::string& helperPath) {
    std::lock_guard<std::mutex> lock(g_helperMutex);
    g_helper = helperPath;
}

ElevatedLaunch Platform::LaunchElevated(const std::string& file, const std::string& parameters) {
    ElevatedLaunch launch;
    if (const int error = MakeExecutable(file)) {
        launch.error = static_cast<unsigned long>(error);
        return launch;
    }
    std::string helper;
    {
        std::lock_guard<std::mutex> lock(g_helperMutex);
        helper = g_helper.empty() && geteuid() != 0 ? "pkexec" : g_helper;
    }
    std::vector<std::string> argv = SplitParameters(parameters);
    argv.insert(argv.begin(), file);
    const std::string mark = helper.empty() ? std::string() : NewStartMark();
    if (!helper.empty()) {
        argv.insert(argv.begin(), {helper, "/bin/sh", "-c", kMarkThenRun, mark});
    }
    pid_t pid = -1;
    const int rc = Spawn(argv, !helper.empty(), &pid);
    if (rc != 0) {
        launch.error = static_cast<unsigned long>(rc);
        return launch;
    }
    if (!helper.empty()) {
        return AwaitHelper(pid, helper, mark);
    }
    launch.result = ElevatedLaunchResult::Started;
    launch.process = new PlatformProcess{pid, false, kStillActive, std::string()};
    return launch;
}

bool Platform::GetProcessExitCode(ProcessHandle process, unsigned long* exitCode) {
    if (!process) {
        return false;
    }
    if (!process->ended) {
        int status = 0;
        const pid_t r = waitpid(process->pid, &status, WNOHANG);
        if (r < 0) {
            return false;
        }
        if (r == process->pid) {
            process->ended = true;
            process->exitCode = ExitCodeOf(status);
        }
    }
    *exitCode = process->ended ? process->exitCode : kStillActive;
    return true;
}

void Platform::CloseProcess(ProcessHandle process) {
    if (!process) {
        return;
    }
    TakeStartMark(process->startMark);
    if (!process->ended) {
        // Nobody asks for the exit code any more, but the ended child must still be reaped.
        std::thread([pid = process->pid] { waitpid(pid, nullptr, 0); }).detach();
    }
    delete process;
}

}  // namespace KvDownloader
