/*
 * Answers the program's questions about files, folders and hardware through the Win32 API, turning
 * paths into wide strings on the way in and system text back on the way out. Both ways of opening
 * a file for writing go through one helper, which gives a C descriptor and a Windows error code.
 * The other functions stand alone and share no state. Failures are reported in the return value,
 * as false, zero, an empty string or a descriptor of -1, not by exceptions of their own.
 */
#include "platform/Platform.h"
#include "platform/Win32Handles.h"
#include "platform/Win32Text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <string>

namespace KvDownloader {

namespace {

// The handle's error, or the descriptor table's when the handle cannot become a descriptor.
DWORD OpenHandle(const std::string& path, DWORD disposition, bool append, int* fd) {
    *fd = -1;
    if (path.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    // Append mode asks for FILE_APPEND_DATA without general write access, so the system itself
    // puts each write at the end of the file, even when another process is writing to it too.
    const HANDLE opened =
        CreateFileW(Widen(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Read at once, before another call can replace it. It means something only if the open
    // failed: OPEN_ALWAYS sets ERROR_ALREADY_EXISTS even when it succeeds.
    const DWORD error = GetLastError();
    OwnedHandle h = OwnValidHandle(opened);
    if (!h) {
        return error;
    }
    *fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_BINARY | (append ? _O_APPEND : 0));
    // No descriptor took the handle over, so h still owns it and closes it on return.
    if (*fd < 0) {
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    // The descriptor owns the handle now: _close closes it.
    h.release();
    return ERROR_SUCCESS;
}

// The error is stored on success too, as ERROR_SUCCESS, so a caller never sees a leftover from an
// earlier call.
int OpenHandleAsFd(const std::string& path, DWORD disposition, bool append,
                   unsigned long* systemError) {
    int fd = -1;
    const DWORD error = OpenHandle(path, disposition, append, &fd);
    if (systemError) {
        *systemError = error;
    }
    return fd;
}

}  // namespace

std::string Platform::TempDir() {
    wchar_t buf[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // If the buffer is too small, the result is the size needed instead of the length written, so
    // a value past the limit means buf holds no usable path.
    if (n == 0 || n > MAX_PATH + 1) {
        return std::string();
    }
    std::wstring dir(buf, n);
    // Stops at three characters to keep a drive root whole: "C:\Temp\" becomes "C:\Temp", but
    // "C:\" keeps its backslash, since "C:" alone means the current folder on that drive.
    while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) {
        dir.pop_back();
    }
    return Narrow(dir);
}

// OPEN_ALWAYS creates a missing file and keeps the content of an existing one.
int Platform::OpenAppend(const std::string& path, unsigned long* systemError) {
    return OpenHandleAsFd(path, OPEN_ALWAYS, true, systemError);
}

// CREATE_ALWAYS empties an existing file as it opens it.
int Platform::CreateTruncate(const std::string& path, unsigned long* systemError) {
    return OpenHandleAsFd(path, CREATE_ALWAYS, false, systemError);
}

bool Platform::ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string* content) {
    if (path.empty()) {
        return false;
    }
    // The reparse flag opens a link itself instead of its target, which lets the attribute check
    // below see the link and refuse it.
    const OwnedHandle h = OwnValidHandle(
        CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // The order matters: pipes and devices are ruled out first, and info is read only after the
    // call that fills it has succeeded.
    bool ok =
        GetFileType(h.get()) == FILE_TYPE_DISK && GetFileInformationByHandle(h.get(), &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
        ((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) <= maxBytes;
    std::string text;
    char buffer[16384];
    while (ok) {
        DWORD n = 0;
        if (!ReadFile(h.get(), buffer, sizeof(buffer), &n, nullptr)) {
            ok = false;
            break;
        }
        // A successful read of zero bytes is the end of the file.
        if (n == 0) {
            break;
        }
        text.append(buffer, n);
        // Others may write to the file while it is open, so the size checked earlier can be out of
        // date. Checking after each block keeps text at most one buffer over the limit.
        ok = text.size() <= maxBytes;
    }
    if (ok) {
        *content = std::move(text);
    }
    return ok;
}

// Counts wide characters, the unit of Windows file name limits, so a non-ASCII name can give a
// different number than name.size().
std::size_t Platform::FileNameLength(const std::string& name) {
    return Widen(name).size();
}

bool Platform::RestrictLibrarySearch() {
    // From here on, libraries loaded by bare name are looked for only in System32, not in the
    // program's or the current folder. It holds for the whole process but not for libraries
    // already loaded, so it belongs early in the run.
    return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

std::string Platform::ProgramFilesRoot() {
    // The literal folder, not the system's program-files setting.
    return "C:\\Program Files\\";
}

char Platform::PathSeparator() {
    return '\\';
}

std::string Platform::ProcessorName() {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                      KEY_READ, &opened) != ERROR_SUCCESS) {
        return std::string();
    }
    const OwnedRegKey key(opened);
    char buffer[255] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    const LONG rc = RegQueryValueExA(key.get(), "ProcessorNameString", nullptr, &type,
                                     reinterpret_cast<BYTE*>(buffer), &size);
    // A name too long for the buffer also fails here and gives an empty string.
    if (rc != ERROR_SUCCESS) {
        return std::string();
    }
    // The registry may return a string without a terminator, and the conversion below reads up to
    // one.
    buffer[sizeof(buffer) - 1] = '\0';
    // The ANSI answer is in the system code page.
    const int n = MultiByteToWideChar(CP_ACP, 0, buffer, -1, nullptr, 0);
    // The count includes the terminator, so "abc" gives 4 and is trimmed to 3 afterwards. If the
    // conversion fails, n is 0, the second call writes nothing and the result is empty.
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, buffer, -1, &wide[0], n);
    wide.resize(wcslen(wide.c_str()));
    return Narrow(wide);
}

DiskSpace Platform::QueryDiskSpace(const std::string& path) {
    DiskSpace space;
    // The drive root is the path's first three characters: D:\ of D:\Programs\Pilvo\.
    const std::wstring root = Widen(path).substr(0, 3);
    ULARGE_INTEGER available, total, totalFree;
    // An empty path passes null, which means the disk of the current folder.
    if (!GetDiskFreeSpaceExW(path.empty() ? nullptr : root.c_str(), &available, &total,
                             &totalFree)) {
        return space;
    }
    space.ok = true;
    // Free space of the whole volume, not the share open to this user: under a disk quota,
    // available can be smaller.
    space.freeBytes = totalFree.QuadPart;
    space.totalBytes = total.QuadPart;
    return space;
}

std::uint64_t Platform::TotalMemoryBytes() {
    MEMORYSTATUSEX status = {};
    // Windows checks this size to tell which structure it was given, and the call fails without
    // it.
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

// Adds the time spent in the kernel and in user code; waiting does not count. For example, 156250
// ticks in total give 15.625 ms.
double Platform::ThreadCpuMs() {
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) {
        return 0;
    }
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 1e4;  // 100 ns units
}

}  // namespace KvDownloader
