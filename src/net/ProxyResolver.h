#pragma once

#include <map>
#include <mutex>
#include <string>

#include "net/ProxyChoice.h"

namespace KvDownloader {

// The system's proxy for each address, asked once per scheme and host for the whole
// process and kept. Asking may block (a PAC script is fetched and run): transfer threads only.
class ProxyResolver {
public:
    static ProxyResolver& Instance();

    ProxyRoute RouteFor(const std::string& url);
    // The address's proxy could not be reached and it may go direct: later requests to that
    // scheme and host go direct at once.
    void MarkUnreachable(const std::string& url);

private:
    ProxyResolver() = default;

    std::mutex m_mutex;
    std::map<std::string, ProxyRoute> m_routes;
};

}  // namespace KvDownloader
