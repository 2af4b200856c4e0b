#pragma once

#include <wx/mstream.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KvDownloader {

// What the transfer thread learnt about one answer. Built on that thread, then handed to the
// GUI thread and never changed again. The stream reads `body` in place and exists only for a
// completed body kept in memory.
struct WebResponseData {
    int status = 0;
    std::string statusText;
    std::vector<std::pair<std::string, std::string>> headers;
    long long contentLength = -1;
    std::string url;
    std::string body;
    bool bodyOverLimit = false;
    std::unique_ptr<wxMemoryInputStream> stream;
};

}  // namespace KvDownloader
