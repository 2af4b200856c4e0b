// The user's settings store on Windows: values under HKEY_CURRENT_USER.
#include <windows.h>

#include "platform/Platform.h"
#include "platform/Win32Handles.h"
#include "platform/Win32Text.h"

namespace KvDownloader {

namespace {

// A key of HKEY_CURRENT_USER, or none.
OwnedRegKey OpenUserKey(const std::string& key, REGSAM access) {
    // Stays null unless the open succeeds, so the one returned owner tells callers both whether
    // the key opened and which handle to use.
    HKEY opened = nullptr;
    // An empty name would open HKEY_CURRENT_USER itself.
    if (key.empty() ||
        RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, access, &opened) != ERROR_SUCCESS) {
        return nullptr;
    }
    return OwnedRegKey(opened);
}

}  // namespace

// A key that exists but refuses read access counts as missing here, since the test is whether it
// opens.
bool Platform::UserKeyExists(const std::string& key) {
    return OpenUserKey(key, KEY_READ) != nullptr;
}

// Nothing is written: Windows is asked to grant write access, and the handle is dropped again. A
// missing key gives false, because opening never creates one.
bool Platform::CanWriteUserKey(const std::string& key) {
    return OpenUserKey(key, KEY_WRITE) != nullptr;
}

bool Platform::CreateUserKey(const std::string& key) {
    HKEY created = nullptr;
    // RegCreateKeyExW opens a key that is already there and leaves its values alone, so a repeated
    // call succeeds and loses nothing.
    if (key.empty() ||
        RegCreateKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // Only whether the key is there matters: it is closed again at once.
    const OwnedRegKey owner(created);
    return true;
}

// Asks twice: first for type and size, then for the data. A missing key or value, a type other
// than the two string types and an empty string all give false and leave *value untouched.
bool Platform::GetUserValue(const std::string& key, const std::string& name, std::string* value) {
    const OwnedRegKey open = OpenUserKey(key, KEY_READ);
    const std::wstring wname = Widen(name);
    DWORD type = 0;
    DWORD size = 0;
    if (!open ||
        RegQueryValueExW(open.get(), wname.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0 || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    // The size is in bytes: "abc" with its terminator takes 8, which gives 4 characters plus one
    // spare. The spare keeps the text terminated, as the registry may hold strings stored without
    // a terminator.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    // A value that grew since the first call no longer fits, and this call then fails instead of
    // returning a cut string.
    if (RegQueryValueExW(open.get(), wname.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&text[0]), &size) != ERROR_SUCCESS) {
        return false;
    }
    // Drops the terminator and whatever follows it: the 8 bytes of "abc" end up as 3 characters.
    text.resize(wcsnlen(text.c_str(), size / sizeof(wchar_t)));
    if (text.empty()) {
        return false;
    }
    *value = Narrow(text);
    return true;
}

bool Platform::SetUserValue(const std::string& key, const std::string& name,
                            const std::string& value) {
    // Opens without creating, so the key must exist already, for example through CreateUserKey.
    const OwnedRegKey open = OpenUserKey(key, KEY_SET_VALUE);
    const std::wstring text = Widen(value);
    // The registry wants the length in bytes with the terminator counted, so "abc" is passed as 8.
    // An empty value is stored too, but GetUserValue reports it as absent.
    return open &&
           RegSetValueExW(open.get(), Widen(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace KvDownloader
