#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/ProxyChoice.h"
#include "net/WebNotice.h"

namespace KvDownloader {

struct WebRequestImpl;
struct WebResponseData;

// One request's curl easy handle and what arrives on it. Lives on the transfer thread only.
class CurlTransfer {
public:
    // Body bytes gathered before they go to the GUI thread as one data event.
    static constexpr size_t kChunkBytes = 256 * 1024;
    // Undelivered data at which the transfer pauses, and the level at which it goes on.
    static constexpr long long kPauseBytes = 4 * 1024 * 1024;
    static constexpr long long kResumeBytes = 1024 * 1024;

    CurlTransfer(std::shared_ptr<WebRequestImpl> request, const WebNoticePoster& post,
                 ProxyRoute route);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Sets every option; false when curl refused one (then call Finish at once).
    bool Prepare();
    CURL* Handle() const { return m_curl; }
    const std::shared_ptr<WebRequestImpl>& Request() const { return m_request; }

    // Hands gathered body bytes to the GUI thread.
    void Flush();
    void Resume();
    // Posts the final state for curl's result.
    void Finish(CURLcode result);
    // The proxy could not be reached, nothing came, and the route allows going direct.
    bool ShouldGoDirect(CURLcode result) const;

private:
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    size_t Write(const char* data, size_t size);
    size_t WriteToMemory(const char* data, size_t size);
    size_t WriteToSink(const char* data, size_t size);
    void Header(const std::string& line);
    int Status() const;
    void PublishHeaders();
    std::shared_ptr<WebResponseData> Snapshot() const;
    void FailEarly(const std::string& error);
    std::string FailureText(CURLcode result, int status) const;
    // Names the address that was refused: the redirect's target, or the request's own.
    std::string RefusalText() const;
    // The proxy wanted a sign-in the user's own credentials did not satisfy.
    bool ProxyRefusedSignIn(int status) const;

    std::shared_ptr<WebRequestImpl> m_request;
    const WebNoticePoster& m_post;
    ProxyRoute m_route;
    CURL* m_curl = nullptr;
    curl_slist* m_headerList = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
    std::string m_statusText;
    std::vector<std::pair<std::string, std::string>> m_headers;
    bool m_headersPublished = false;
    bool m_overLimit = false;
    std::string m_body;
    std::vector<char> m_pending;
};

}  // namespace KvDownloader
