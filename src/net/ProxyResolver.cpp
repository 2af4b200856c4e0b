/*
 * Finds the proxy route for a URL: curl's parser splits it, the platform layer names the system's
 * proxy, ProxyChoice applies the rules, and the result is stored by scheme and host. The mutex
 * guards the stored routes, while parsing happens outside it. MarkUnreachable replaces a stored
 * route with the empty one, which RouteFor then returns without asking again.
 */
#include "net/ProxyResolver.h"

#include <curl/curl.h>

#include <memory>

#include "base/KvLogger.h"

namespace KvDownloader {

namespace {

struct UrlParts {
    std::string scheme;
    std::string host;
    int port = 0;
    bool ok = false;
};

// The text from curl must go back through curl_free, hence the copy. A missing part and a failed
// read both give an empty string.
std::string Part(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) {
        return std::string();
    }
    std::string copy(text);
    curl_free(text);
    return copy;
}

UrlParts Split(const std::string& address) {
    UrlParts parts;
    std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        return parts;
    }
    parts.scheme = Part(url.get(), CURLUPART_SCHEME, 0);
    parts.host = Part(url.get(), CURLUPART_HOST, 0);
    const std::string port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    // curl keeps the brackets of an IPv6 host, but ProxyChoice expects none: "[::1]" becomes
    // "::1".
    if (parts.host.size() > 2 && parts.host.front() == '[') {
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    parts.port = port.empty() ? 0 : std::atoi(port.c_str());
    parts.ok = !parts.scheme.empty() && !parts.host.empty();
    return parts;
}

std::string Key(const UrlParts& parts) {
    return parts.scheme + "://" + parts.host;
}

}  // namespace

ProxyResolver& ProxyResolver::Instance() {
    static ProxyResolver resolver;
    return resolver;
}

ProxyRoute ProxyResolver::RouteFor(const std::string& url) {
    const UrlParts parts = Split(url);
    // An address that cannot be split gets the empty route, and nothing is stored for it.
    if (!parts.ok) {
        return ProxyRoute();
    }
    const std::string key = Key(parts);
    // Held while the system is asked: a second thread wanting the same answer waits for it.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_routes.find(key);
    if (found != m_routes.end()) {
        return found->second;
    }
    const SystemProxy system = Platform::SystemProxyFor(url);
    const ProxyRoute route = ProxyChoice::Choose(system, parts.scheme, parts.host, parts.port);
    KV_LOG_INFO("Proxy for %s: %s (%s%s)", key.c_str(),
                route.proxy.empty() ? "direct" : route.proxy.c_str(), system.how.c_str(),
                route.directFallback ? ", direct when unreachable" : "");
    m_routes[key] = route;
    return route;
}

void ProxyResolver::MarkUnreachable(const std::string& url) {
    const UrlParts parts = Split(url);
    if (!parts.ok) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[Key(parts)] = ProxyRoute();
}

}  // namespace KvDownloader
