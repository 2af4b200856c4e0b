/*
 * Converts text between UTF-8 and UTF-16; each way asks the system for the length first, then
 * fills a string of just that size.
 */
#pragma once

// UTF-8 <-> UTF-16 for the Win32 half of the platform layer (compiled only on Windows).
#include <windows.h>

#include <string>

namespace KvDownloader {

inline std::wstring Widen(const std::string& s) {
    // A zero length makes the system call fail, so empty text never reaches it.
    if (s.empty()) {
        return std::wstring();
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

inline std::string Narrow(const std::wstring& w) {
    if (w.empty()) {
        return std::string();
    }
    // The explicit length keeps embedded nulls and leaves the terminator out of the count.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr,
                        nullptr);
    return s;
}

}  // namespace KvDownloader
