#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

int OpenNoFollow(const std::string& path, int flags) {
    if (path.empty()) {
        return -1;
    }
    int fd;
    do {
        fd = open(path.c_str(), flags | O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::string Platform::TempDir() {
    const std::string dir = SystemTempBase() + "/pilvo-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::string();
    }
    return IsPrivateDir(dir) ? dir : std::string();
}

int Platform::OpenAppend(const std::string& path) {
    return OpenNoFollow(path, O_APPEND);
}

int Platform::CreateTruncate(const std::string& path) {
    return OpenNoFollow(path, O_TRUNC);
}

}  // namespace KvDownloader
