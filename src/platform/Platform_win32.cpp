#include "platform/Platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

namespace KvDownloader {

namespace {

std::wstring Widen(const std::string& s) {
    if (s.empty()) {
        return std::wstring();
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

std::string Narrow(const std::wstring& w) {
    if (w.empty()) {
        return std::string();
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr,
                        nullptr);
    return s;
}

int OpenHandleAsFd(const std::string& path, DWORD disposition, bool append) {
    if (path.empty()) {
        return -1;
    }
    HANDLE h = CreateFileW(Widen(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | (append ? _O_APPEND : 0));
    if (fd < 0) {
        CloseHandle(h);
    }
    return fd;
}

}  // namespace

std::string Platform::TempDir() {
    wchar_t buf[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH + 1) {
        return std::string();
    }
    std::wstring dir(buf, n);
    while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) {
        dir.pop_back();
    }
    return Narrow(dir);
}

int Platform::OpenAppend(const std::string& path) {
    return OpenHandleAsFd(path, OPEN_ALWAYS, true);
}

int Platform::CreateTruncate(const std::string& path) {
    return OpenHandleAsFd(path, CREATE_ALWAYS, false);
}

}  // namespace KvDownloader
