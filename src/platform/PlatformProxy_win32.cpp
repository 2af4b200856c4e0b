/*
 * Works out which proxy the current Windows user's settings prescribe for one address.
 * SystemProxyFor loads WinHTTP on first use, reads the user's settings and, when they ask for
 * detection or name a script, lets WinHTTP evaluate that script for the address. If this fails, or
 * neither is configured, the fixed proxy and bypass list from the same settings are returned. The
 * answer's text records which path was taken, with the error number of a failed step.
 */
#include "platform/Platform.h"
#include "platform/Win32Text.h"

#include <windows.h>
// windows.h first: winhttp.h builds on it.
#include <winhttp.h>

#include <memory>
#include <string>

namespace KvDownloader {

namespace {

using GetIEProxyConfigFn = BOOL(WINAPI*)(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*);
using OpenFn = HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
using GetProxyForUrlFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS*,
                                       WINHTTP_PROXY_INFO*);
using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);

// WinHTTP is not one of the system's known libraries: loaded by name from the system folder
// only, never imported, so a winhttp.dll saved beside the program is never the one used.
struct WinHttp {
    GetIEProxyConfigFn getIEProxyConfig = nullptr;
    OpenFn open = nullptr;
    GetProxyForUrlFn getProxyForUrl = nullptr;
    CloseHandleFn closeHandle = nullptr;

    // False when the DLL or a single export could not be found, so it must be tested before
    // calling through the pointers.
    bool IsOk() const { return getIEProxyConfig && open && getProxyForUrl && closeHandle; }
};

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const WinHttp& LoadWinHttp() {
    // Filled once, on the first call, even if several threads arrive together. A failed load is
    // kept as well and not retried. The module is not freed, so the pointers stay usable.
    static const WinHttp api = [] {
        WinHttp loaded;
        const HMODULE module =
            LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module) {
            loaded.getIEProxyConfig =
                Lookup<GetIEProxyConfigFn>(module, "WinHttpGetIEProxyConfigForCurrentUser");
            loaded.open = Lookup<OpenFn>(module, "WinHttpOpen");
            loaded.getProxyForUrl = Lookup<GetProxyForUrlFn>(module, "WinHttpGetProxyForUrl");
            loaded.closeHandle = Lookup<CloseHandleFn>(module, "WinHttpCloseHandle");
        }
        return loaded;
    }();
    return api;
}

// WinHTTP's strings are the caller's to free with GlobalFree.
std::string TakeText(LPWSTR text) {
    // Null becomes an empty string, which the code below reads as "not set".
    if (!text) {
        return std::string();
    }
    std::string narrow = Narrow(text);
    GlobalFree(text);
    return narrow;
}

struct UserConfig {
    bool autoDetect = false;
    std::string scriptUrl;
    std::string proxies;
    std::string bypass;
};

bool ReadUserConfig(const WinHttp& api, UserConfig* config, DWORD* error) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie = {};
    if (!api.getIEProxyConfig(&ie)) {
        *error = GetLastError();
        return false;
    }
    config->autoDetect = ie.fAutoDetect != FALSE;
    // TakeText also frees each string, so the pointers in ie must not be used after these lines.
    config->scriptUrl = TakeText(ie.lpszAutoConfigUrl);
    config->proxies = TakeText(ie.lpszProxy);
    config->bypass = TakeText(ie.lpszProxyBypass);
    return true;
}

// Runs the auto-config script (found by WPAD or at the named address) for the address.
// False when no script could be had or run: the fixed setting applies then.
bool AskScript(const WinHttp& api, const UserConfig& config, const std::string& url,
               SystemProxy* answer, DWORD* error) {
    const HINTERNET session = api.open(L"PilvoInstaller", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) {
        *error = GetLastError();
        return false;
    }
    std::unique_ptr<void, CloseHandleFn> owned(session, api.closeHandle);
    // Kept in a local because options stores only a pointer into it, which must last until
    // getProxyForUrl returns.
    const std::wstring scriptUrl = Widen(config.scriptUrl);
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    if (config.autoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!scriptUrl.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = scriptUrl.c_str();
    }
    // The script's server may want the user's own sign-on.
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    if (!api.getProxyForUrl(session, Widen(url).c_str(), &options, &info)) {
        *error = GetLastError();
        return false;
    }
    // Both strings are taken whatever the access type, so that they are freed even when not used.
    const std::string proxies = TakeText(info.lpszProxy);
    const std::string bypass = TakeText(info.lpszProxyBypass);
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
        answer->proxies = proxies;
        answer->bypass = bypass;
    }
    // Set even when the script names no proxy: the empty lists then mean a direct connection, and
    // the caller does not fall back to the fixed proxy.
    answer->fromScript = true;
    return true;
}

}  // namespace

SystemProxy Platform::SystemProxyFor(const std::string& url) {
    SystemProxy answer;
    const WinHttp& api = LoadWinHttp();
    if (!api.IsOk()) {
        answer.how = "WinHTTP not available";
        return answer;
    }
    UserConfig config;
    DWORD error = 0;
    if (!ReadUserConfig(api, &config, &error)) {
        answer.how = "no Internet Options (error " + std::to_string(error) + ")";
        return answer;
    }
    if (config.autoDetect || !config.scriptUrl.empty()) {
        const std::string source =
            config.scriptUrl.empty() ? std::string("automatic detection") : config.scriptUrl;
        if (AskScript(api, config, url, &answer, &error)) {
            answer.how = "script " + source;
            return answer;
        }
        // The fixed setting's text is appended to this below. Detection failing with error 12180
        // and no fixed proxy gives "script automatic detection failed (error 12180), no fixed
        // proxy".
        answer.how = "script " + source + " failed (error " + std::to_string(error) + "), ";
    }
    answer.proxies = config.proxies;
    answer.bypass = config.bypass;
    answer.how += config.proxies.empty() ? "no fixed proxy" : "fixed proxy";
    return answer;
}

}  // namespace KvDownloader
