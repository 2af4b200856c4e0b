#include "net/ProxyChoice.h"

#include <cctype>
#include <vector>

namespace KvDownloader {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// WinHTTP's lists part their entries with ";" or blanks.
std::vector<std::string> Entries(const std::string& list) {
    std::vector<std::string> entries;
    std::string entry;
    for (char c : list + ";") {
        if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!entry.empty()) {
                entries.push_back(entry);
            }
            entry.clear();
        } else {
            entry += c;
        }
    }
    return entries;
}

// Takes a leading "name" + separator off text when there is one.
bool TakePrefix(std::string* text, const std::string& separator, std::string* name) {
    const size_t at = text->find(separator);
    if (at == std::string::npos) {
        return false;
    }
    *name = Lower(text->substr(0, at));
    text->erase(0, at + separator.size());
    return true;
}

// Takes a trailing ":port" off "host:port" or "[v6]:port"; -1 when there is none.
int TakePort(std::string* host) {
    const size_t colon = host->rfind(':');
    const size_t bracket = host->rfind(']');
    // A bare IPv6 address has colons but no port.
    const bool bareV6 = bracket == std::string::npos && host->find(':') != colon;
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket) || bareV6) {
        return -1;
    }
    const std::string digits = host->substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    host->erase(colon);
    return std::stoi(digits);
}

// "*" stands for any run of characters; letter case is ignored.
bool Glob(const char* pattern, const char* text) {
    if (*pattern == '\0') {
        return *text == '\0';
    }
    if (*pattern == '*') {
        return Glob(pattern + 1, text) || (*text != '\0' && Glob(pattern, text + 1));
    }
    return *text != '\0' &&
           std::tolower(static_cast<unsigned char>(*pattern)) ==
               std::tolower(static_cast<unsigned char>(*text)) &&
           Glob(pattern + 1, text + 1);
}

bool EntryNames(std::string entry, const std::string& scheme, const std::string& host, int port) {
    if (Lower(entry) == "<local>") {
        // Plain names, as the local network's, have no dot.
        return host.find('.') == std::string::npos && host.find(':') == std::string::npos;
    }
    std::string entryScheme;
    if (TakePrefix(&entry, "://", &entryScheme) && entryScheme != scheme) {
        return false;
    }
    const int entryPort = TakePort(&entry);
    if (entryPort >= 0 && entryPort != port) {
        return false;
    }
    if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') {
        entry = entry.substr(1, entry.size() - 2);
    }
    return Glob(entry.c_str(), host.c_str());
}

}  // namespace

bool ProxyChoice::Bypassed(const std::string& bypass, const std::string& scheme,
                           const std::string& host, int port) {
    for (const std::string& entry : Entries(bypass)) {
        if (EntryNames(entry, Lower(scheme), host, port)) {
            return true;
        }
    }
    return false;
}

ProxyRoute ProxyChoice::Choose(const SystemProxy& system, const std::string& scheme,
                               const std::string& host, int port) {
    ProxyRoute route;
    if (Bypassed(system.bypass, scheme, host, port)) {
        return route;
    }
    const std::string wanted = Lower(scheme);
    for (std::string entry : Entries(system.proxies)) {
        if (Lower(entry) == "direct") {
            route.directFallback = !route.proxy.empty();
            break;
        }
        // "https=host:port" serves that scheme only; a bare entry serves every scheme.
        std::string forScheme;
        if (TakePrefix(&entry, "=", &forScheme) && forScheme != wanted) {
            continue;
        }
        if (!route.proxy.empty()) {
            continue;  // later proxies are not tried
        }
        std::string proxyScheme = "http";
        TakePrefix(&entry, "://", &proxyScheme);
        if (proxyScheme != "http" && proxyScheme != "https") {
            continue;
        }
        std::string address = entry;
        // WinHTTP's proxies listen on 80 unless named otherwise; libcurl's default is 1080.
        if (!address.empty() && TakePort(&address) < 0) {
            entry += ":80";
        }
        if (!address.empty()) {
            route.proxy = proxyScheme + "://" + entry;
        }
    }
    if (!route.proxy.empty() && system.fromScript) {
        route.directFallback = true;
    }
    return route;
}

}  // namespace KvDownloader
