#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace KvDownloader {

namespace {

std::string SystemTempBase() {
    const char* env = std::getenv("TMPDIR");
    std::string base = (env && *env) ? env : "/tmp";
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base;
}

// A shared, world-writable folder lets other users plant names in advance, so the private
// folder must be a real directory of ours that nobody else can enter.
bool IsPrivateDir(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

int OpenNoFollow(const std::string& path, int flags, unsigned long* systemError) {
    int fd = -1;
    int error = ENOENT;
    if (!path.empty()) {
        do {
            fd = open(path.c_str(), flags | O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        error = fd < 0 ? errno : 0;
    }
    if (systemError) {
        *systemError = static_cast<unsigned long>(error);
    }
    return fd;
}

// The nearest existing ancestor decides: a folder about to be created lives on the file
// system of the folder it will be created in.
std::string ParentOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ReadFirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string UpperHexUuid(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// /etc/machine-id holds 32 hex digits; shown in the 8-4-4-4-12 form of a hardware UUID.
std::string MachineIdAsUuid() {
    const std::string id = ReadFirstLine("/etc/machine-id");
    if (id.size() != 32) {
        return std::string();
    }
    for (char c : id) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::string();
        }
    }
    return UpperHexUuid(id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" +
                        id.substr(16, 4) + "-" + id.substr(20));
}

}  // namespace

std::string Platform::TempDir() {
    const std::string dir = SystemTempBase() + "/pilvo-" + std::to_string(geteuid());
    if ((mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateDir(dir)) {
        return dir;
    }
    // The usual name is taken by something that is not ours: a fresh folder of our own,
    // kept for the rest of the run.
    static std::mutex mutex;
    static std::string fresh;
    std::lock_guard<std::mutex> lock(mutex);
    if (fresh.empty() || !IsPrivateDir(fresh)) {
        std::string name = dir + "-XXXXXX";
        fresh = mkdtemp(&name[0]) ? name : std::string();
    }
    return fresh;
}

bool Platform::ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string* content) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) <= maxBytes;
    std::string text;
    char buffer[16384];
    while (ok) {
        // One byte past the limit is enough to tell a file that grew while read.
        const size_t left = maxBytes - text.size();
        const size_t room = left < sizeof(buffer) ? left + 1 : sizeof(buffer);
        const ssize_t n = read(fd, buffer, room);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        ok = text.size() <= maxBytes;  // it may grow while read
    }
    close(fd);
    if (ok) {
        *content = std::move(text);
    }
    return ok;
}

int Platform::OpenAppend(const std::string& path, unsigned long* systemError) {
    return OpenNoFollow(path, O_APPEND, systemError);
}

int Platform::CreateTruncate(const std::string& path, unsigned long* systemError) {
    return OpenNoFollow(path, O_TRUNC, systemError);
}

std::size_t Platform::FileNameLength(const std::string& name) {
    return name.size();
}

bool Platform::RestrictLibrarySearch() {
    // The dynamic loader never looks in the program's folder unless told to.
    return true;
}

std::string Platform::ProgramFilesRoot() {
    return "/opt/";
}

char Platform::PathSeparator() {
    return '/';
}

std::string Platform::ProcessorName() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (line.compare(0, 10, "model name") != 0 || colon == std::string::npos) {
            continue;
        }
        const size_t begin = line.find_first_not_of(" \t", colon + 1);
        return begin == std::string::npos ? std::string() : line.substr(begin);
    }
    return std::string();
}

DiskSpace Platform::QueryDiskSpace(const std::string& path) {
    DiskSpace space;
    std::string probe = path.empty() ? "." : path;
    struct statvfs st;
    while (statvfs(probe.c_str(), &st) != 0) {
        if ((errno != ENOENT && errno != ENOTDIR) || probe == "/" || probe == ".") {
            return space;
        }
        probe = ParentOf(probe);
    }
    space.ok = true;
    space.freeBytes = static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
    space.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    return space;
}

std::uint64_t Platform::TotalMemoryBytes() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

std::string Platform::MachineUuid(const std::function<void(const std::string&)>& debugLog) {
    // The firmware's UUID needs root to read; the machine id is the stable fallback.
    std::string uuid = UpperHexUuid(ReadFirstLine("/sys/class/dmi/id/product_uuid"));
    if (uuid.empty()) {
        uuid = MachineIdAsUuid();
    }
    if (!uuid.empty() && debugLog) {
        debugLog("getSysUUID: uuid=" + uuid);
    }
    return uuid;
}

// libcurl reads http_proxy, https_proxy and no_proxy itself.
SystemProxy Platform::SystemProxyFor(const std::string&) {
    SystemProxy answer;
    answer.how = "proxy variables";
    return answer;
}

double Platform::ThreadCpuMs() {
    timespec used{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0) {
        return 0;
    }
    return used.tv_sec * 1e3 + used.tv_nsec / 1e6;
}

}  // namespace KvDownloader
