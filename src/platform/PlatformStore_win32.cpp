// The user's settings store on Windows: values under HKEY_CURRENT_USER.
#include <windows.h>

#include "platform/Platform.h"
#include "platform/Win32Text.h"

namespace KvDownloader {

namespace {

// Opens a key of HKEY_CURRENT_USER; closes it when done.
class UserKey {
public:
    UserKey(const std::string& key, REGSAM access) {
        // An empty name would open HKEY_CURRENT_USER itself.
        if (!key.empty() && RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, access,
                                          &m_key) != ERROR_SUCCESS) {
            m_key = nullptr;
        }
    }
    ~UserKey() {
        if (m_key) {
            RegCloseKey(m_key);
        }
    }
    UserKey(const UserKey&) = delete;
    UserKey& operator=(const UserKey&) = delete;

    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}  // namespace

bool Platform::UserKeyExists(const std::string& key) {
    return UserKey(key, KEY_READ).Get() != nullptr;
}

bool Platform::CanWriteUserKey(const std::string& key) {
    return UserKey(key, KEY_WRITE).Get() != nullptr;
}

bool Platform::CreateUserKey(const std::string& key) {
    HKEY created = nullptr;
    if (key.empty() ||
        RegCreateKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(created);
    return true;
}

bool Platform::GetUserValue(const std::string& key, const std::string& name, std::string* value) {
    UserKey open(key, KEY_READ);
    const std::wstring wname = Widen(name);
    DWORD type = 0;
    DWORD size = 0;
    if (!open.Get() ||
        RegQueryValueExW(open.Get(), wname.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0 || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(open.Get(), wname.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&text[0]), &size) != ERROR_SUCCESS) {
        return false;
    }
    text.resize(wcsnlen(text.c_str(), size / sizeof(wchar_t)));
    if (text.empty()) {
        return false;
    }
    *value = Narrow(text);
    return true;
}

bool Platform::SetUserValue(const std::string& key, const std::string& name,
                            const std::string& value) {
    UserKey open(key, KEY_SET_VALUE);
    const std::wstring text = Widen(value);
    return open.Get() &&
           RegSetValueExW(open.Get(), Widen(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace KvDownloader
