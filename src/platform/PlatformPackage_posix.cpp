// The check before a package is run with administrator rights. Linux packages carry no
// signature the system could verify: their trust comes from the HTTPS download and the
// checksum. What is checked here is that nobody but us can have changed the file since it
// was downloaded: a regular file of ours, in a folder no other user may write to, and not
// writable by others unless they cannot reach it at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"

namespace KvDownloader {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool OwnedByUsOrRoot(const struct stat& st) {
    return st.st_uid == geteuid() || st.st_uid == 0;
}

// Others may create entries in a sticky folder but never replace or remove ours.
bool OthersCanReplace(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder.st_mode & S_ISVTX) == 0;
}

std::string CheckFile(int fd, const std::string& path) {
    struct stat file;
    struct stat folder;
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        return "not a regular file";
    }
    if (file.st_uid != geteuid()) {
        return "owned by another user";
    }
    if (stat(FolderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return "its folder cannot be examined";
    }
    if (!OwnedByUsOrRoot(folder) || OthersCanReplace(folder)) {
        return "its folder is writable by other users";
    }
    const bool othersMayWrite = (file.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool othersMayEnter = (folder.st_mode & (S_IXGRP | S_IXOTH)) != 0;
    if (othersMayWrite && othersMayEnter) {
        return "writable by other users";
    }
    return std::string();
}

}  // namespace

PackageTrust Platform::CheckPackage(const std::string& path, const std::string& /*publisher*/) {
    PackageTrust trust;
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        trust.reason = path + ": cannot be opened (" + std::strerror(errno) + ")";
        return trust;
    }
    const std::string problem = CheckFile(fd, path);
    close(fd);
    trust.trusted = problem.empty();
    if (!trust.trusted) {
        trust.reason = path + ": " + problem;
    }
    return trust;
}

void Platform::ReleasePackage(PackageLock /*lock*/) {
    // Nothing is held on this system: the folder check above keeps the file as checked.
}

}  // namespace KvDownloader
