/*
 * Runs the proxy selection against tables of hand-filled settings, one request per row. The first
 * test pins which entry of a proxy list serves a scheme and whether a direct connection may follow
 * it. The second pins the matching of the exception list on its own, through Bypassed. The last
 * brings both together in Choose, where an exception outranks a proxy that came from a script.
 */
#include <gtest/gtest.h>

#include "net/ProxyChoice.h"

using KvDownloader::ProxyChoice;
using KvDownloader::ProxyRoute;
using KvDownloader::SystemProxy;

TEST(ProxyChoice, PicksTheSchemesProxyFromWinHttpsList) {
    const struct {
        const char* proxies;
        bool fromScript;
        const char* scheme;
        const char* proxy;
        // True only beside a chosen proxy: a script's lone DIRECT gives an empty proxy and no
        // fallback, since the route is direct already.
        bool directFallback;
    } cases[] = {
        {"", false, "https", "", false},
        {"proxy.corp:3128", false, "https", "http://proxy.corp:3128", false},
        // WinHTTP's proxies listen on 80 unless named otherwise.
        {"proxy.corp", false, "http", "http://proxy.corp:80", false},
        {"http=a:1;https=b:2", false, "https", "http://b:2", false},
        {"http=a:1 https=b:2", false, "http", "http://a:1", false},
        {"HTTPS=b:2", false, "https", "http://b:2", false},
        {"http=a:1", false, "https", "", false},
        {"ftp=f:21;socks=s:1080;c:3", false, "https", "http://c:3", false},
        {"https://secure:443", false, "https", "https://secure:443", false},
        {"socks://s:1080; d:4", false, "http", "http://d:4", false},
        {"[::1]:8080", false, "http", "http://[::1]:8080", false},
        {"a:1;b:2", false, "http", "http://a:1", false},
        // A listed DIRECT after a proxy is the way on when the proxy is unreachable.
        {"a:1; DIRECT", false, "http", "http://a:1", true},
        {"a:1;b:2;direct", false, "http", "http://a:1", true},
        {"DIRECT", true, "http", "", false},
        // WinHTTP cuts a script's list at DIRECT, so a script's proxy may always go direct.
        {"127.0.0.1:9", true, "https", "http://127.0.0.1:9", true},
    };
    for (const auto& c : cases) {
        SystemProxy system;
        system.proxies = c.proxies;
        system.fromScript = c.fromScript;
        // The bypass list stays unset and host and port are the same in every row, so only the
        // list, its origin and the scheme decide.
        const ProxyRoute route = ProxyChoice::Choose(system, c.scheme, "vendor.example", 443);
        EXPECT_EQ(route.proxy, c.proxy) << c.proxies << " for " << c.scheme;
        EXPECT_EQ(route.directFallback, c.directFallback) << c.proxies << " for " << c.scheme;
    }
}

TEST(ProxyChoice, ExceptionsMatchHostSchemeAndPort) {
    const struct {
        // Entries are split at semicolons or spaces and compared without regard to case. <local>
        // takes names without a dot, yet not the IPv6 address ::1.
        const char* bypass;
        const char* scheme;
        const char* host;
        int port;
        bool bypassed;
    } cases[] = {
        {"", "https", "vendor.example", 443, false},
        {"vendor.example", "https", "vendor.example", 443, true},
        {"VENDOR.example", "https", "vendor.EXAMPLE", 443, true},
        {"*.example", "https", "api.vendor.example", 443, true},
        {"*.example", "https", "example", 443, false},
        {"other.example;vendor.example", "https", "vendor.example", 443, true},
        {"other.example vendor.example", "https", "vendor.example", 443, true},
        {"vendor.*", "https", "vendor.example", 443, true},
        {"10.*", "https", "10.1.2.3", 443, true},
        {"10.*", "https", "110.1.2.3", 443, false},
        {"127.0.0.1", "https", "127.0.0.12", 443, false},
        {"<local>", "https", "intranet", 443, true},
        {"<LOCAL>", "https", "vendor.example", 443, false},
        {"<local>", "https", "::1", 443, false},
        {"vendor.example:8443", "https", "vendor.example", 8443, true},
        {"vendor.example:8443", "https", "vendor.example", 443, false},
        {"http://vendor.example", "http", "vendor.example", 80, true},
        {"http://vendor.example", "https", "vendor.example", 443, false},
        {"https://*.example:443", "https", "api.example", 443, true},
        {"[::1]", "https", "::1", 443, true},
        {"::1", "https", "::1", 443, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProxyChoice::Bypassed(c.bypass, c.scheme, c.host, c.port), c.bypassed)
            << "'" << c.bypass << "' for " << c.scheme << "://" << c.host << ":" << c.port;
    }
}

TEST(ProxyChoice, AnExceptionGoesDirectEvenWithAScriptsFallback) {
    SystemProxy system;
    system.proxies = "proxy.corp:3128";
    system.bypass = "*.vendor.example;<local>";
    system.fromScript = true;
    EXPECT_EQ(ProxyChoice::Choose(system, "https", "dl.vendor.example", 443).proxy, "");
    // A script's proxy would set this flag; an excepted host has no proxy to fall back from.
    EXPECT_FALSE(ProxyChoice::Choose(system, "https", "dl.vendor.example", 443).directFallback);
    EXPECT_EQ(ProxyChoice::Choose(system, "https", "other.example", 443).proxy,
              "http://proxy.corp:3128");
}
