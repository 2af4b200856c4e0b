#pragma once

#include <string>

#include "platform/Platform.h"

namespace KvDownloader {

// Where one transfer goes.
struct ProxyRoute {
    // libcurl's proxy address ("http://host:port"); empty: no proxy of the system's, so
    // libcurl's own proxy variables decide.
    std::string proxy;
    // Go direct when the proxy cannot be reached.
    bool directFallback = false;
};

// Reads the system's proxy answer for one address. Portable: the answer comes from the
// platform layer, the rules are WinHTTP's.
class ProxyChoice {
public:
    // scheme "http" or "https", host as in the address (no brackets around IPv6), port.
    // The first proxy of the list for the scheme, unless the host is an exception. An
    // auto-config script's answer may fall back to direct: WinHTTP cuts its list at
    // "DIRECT", so a listed DIRECT is never seen.
    static ProxyRoute Choose(const SystemProxy& system, const std::string& scheme,
                             const std::string& host, int port);
    // Does an entry of the exception list ("*.corp; 10.*; <local>; https://host:8443") name
    // the address?
    static bool Bypassed(const std::string& bypass, const std::string& scheme,
                         const std::string& host, int port);
};

}  // namespace KvDownloader
