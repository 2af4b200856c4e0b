#pragma once

#include <string>

namespace KvDownloader {

// The only door to the operating system. Plain C++ types only; paths and texts are UTF-8.
// One implementation per system: Platform_posix.cpp and Platform_win32.cpp.
class Platform {
public:
    // The user's private temporary folder, without a trailing separator. On Windows the
    // per-user temp folder; elsewhere a folder only this user can enter, made on first use
    // inside the system's temp folder. Empty when no such folder can be had.
    static std::string TempDir();

    // Opens a file for appending, creating it with mode 0666 (less the umask) when missing.
    // Never follows a symbolic link at the last path component. Returns a C runtime file
    // descriptor, or -1.
    static int OpenAppend(const std::string& path);

    // Creates a file afresh (truncating an existing one), with the same guarantees.
    static int CreateTruncate(const std::string& path);
};

}  // namespace KvDownloader
