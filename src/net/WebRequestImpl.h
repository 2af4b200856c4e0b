#pragma once

#include <wx/event.h>
#include <wx/weakref.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/WebRequest.h"

namespace KvDownloader {

class WebSessionCore;

// Everything the transfer thread needs, copied at Start() so that thread never touches a
// toolkit string.
struct WebTransferSpec {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hasBody = false;
    WebRequest::Storage storage = WebRequest::Storage_Memory;
    long long memoryLimit = WebRequest::kDefaultMemoryLimit;
    std::string caFile;
    bool httpsOnly = false;
    long timeoutMs = 0;  // 0: none
};

// The state behind a WebRequest handle.
struct WebRequestImpl {
    // GUI thread only.
    std::weak_ptr<WebSessionCore> session;
    wxWeakRef<wxEvtHandler> sink;
    int id = wxID_ANY;
    WebTransferSpec spec;
    WebRequest::State state = WebRequest::State_Idle;
    bool cancelled = false;
    bool finished = false;
    WebResponse response;

    // Shared with the transfer thread.
    std::atomic<long long> bytesReceived{0};
    std::atomic<long long> bytesExpected{-1};
    // Data handed to the GUI thread and not yet consumed by the sink.
    std::atomic<long long> bytesQueued{0};
    // Set by the transfer thread when it paused for the sink to catch up; whoever clears it
    // asks for the transfer to go on.
    std::atomic<bool> pausedForSink{false};
};

}  // namespace KvDownloader
