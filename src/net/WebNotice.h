#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/WebRequest.h"

namespace KvDownloader {

struct WebRequestImpl;
struct WebResponseData;

// One message from the transfer thread to the GUI thread about one request.
struct WebNotice {
    enum Kind { Headers, Data, State };

    Kind kind = State;
    std::shared_ptr<WebRequestImpl> request;
    WebRequest::State state = WebRequest::State_Active;
    std::shared_ptr<const WebResponseData> response;
    std::string error;
    // The failure is a refusal that no retry can change.
    bool refused = false;
    std::shared_ptr<const std::vector<char>> data;
};

// Hands a notice over to the GUI thread; callable from any thread.
using WebNoticePoster = std::function<void(WebNotice&&)>;

}  // namespace KvDownloader
