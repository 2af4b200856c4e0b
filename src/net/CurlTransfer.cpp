/*
 * Carries one web request over a curl easy handle and reports on it through posted notices.
 * Prepare turns the request's spec into curl options; during the transfer curl calls OnHeader and
 * OnWrite, which collect the answer's headers and pass the body on, either into memory or in
 * chunks as Data notices. The Headers notice goes out before the first body bytes, and Finish
 * posts the State notice after the last data. The byte counters and the pause flag live in the
 * shared request, where the receiving thread can see them.
 */
#include "net/CurlTransfer.h"

#include <cstring>

#include "base/KvLogger.h"
#include "net/WebRequestImpl.h"
#include "net/WebResponseData.h"

namespace KvDownloader {

namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Text of blanks alone ends here: substr would throw on npos as a start.
    if (first == std::string::npos) {
        return std::string();
    }
    // For " ok\r\n" first is 1 and the last non-blank is 2, so 2 - 1 + 1 = 2 characters remain:
    // "ok".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// "HTTP/1.1 503 Service Unavailable" -> "Service Unavailable"; HTTP/2 has no reason phrase.
std::string ReasonPhrase(const std::string& statusLine) {
    const size_t code = statusLine.find(' ');
    if (code == std::string::npos) {
        return std::string();
    }
    const size_t reason = statusLine.find(' ', code + 1);
    return reason == std::string::npos ? std::string() : Trim(statusLine.substr(reason + 1));
}

// Schannel asks the certificate's revocation servers; a TLS-inspecting proxy often blocks
// them, and an unanswered check must not stop the install. OpenSSL checks no revocation
// unless given lists, so there is nothing to relax.
bool IsSchannel() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && info->ssl_version && std::strncmp(info->ssl_version, "Schannel", 8) == 0;
}

constexpr long kProxyAuthRequired = 407;

}  // namespace

CurlTransfer::CurlTransfer(std::shared_ptr<WebRequestImpl> request, const WebNoticePoster& post,
                           ProxyRoute route)
    : m_request(std::move(request)), m_post(post), m_route(std::move(route)) {}

CurlTransfer::~CurlTransfer() {
    // The handle goes before the header list, because curl keeps a pointer to the list and does
    // not copy it.
    if (m_curl) {
        curl_easy_cleanup(m_curl);
    }
    curl_slist_free_all(m_headerList);
}

bool CurlTransfer::Prepare() {
    m_curl = curl_easy_init();
    if (!m_curl) {
        return false;
    }
    const WebTransferSpec& spec = m_request->spec;
    bool ok = true;
    // The first option that fails makes ok false for good; later ones are then skipped, and
    // Prepare returns false at its end.
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(m_curl, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, spec.url.c_str());
    set(CURLOPT_PRIVATE, this);
    set(CURLOPT_ERRORBUFFER, m_error);
    set(CURLOPT_NOSIGNAL, 1L);
    // A transfer dropped while its name is still being resolved must not hold up the caller.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_WRITEFUNCTION, &CurlTransfer::OnWrite);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    const char* protocols = spec.httpsOnly ? "https" : "http,https";
    set(CURLOPT_PROTOCOLS_STR, protocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    if (spec.timeoutMs > 0) {
        set(CURLOPT_TIMEOUT_MS, spec.timeoutMs);
    }
    set(CURLOPT_BUFFERSIZE, 128L * 1024L);
    set(CURLOPT_USERAGENT, "PilvoInstaller");
    // Peer verification is never switched off; a test build may only name its own CA.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!spec.caFile.empty()) {
        set(CURLOPT_CAINFO, spec.caFile.c_str());
    }
    if (IsSchannel()) {
        set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    }
    if (!m_route.proxy.empty()) {
        set(CURLOPT_PROXY, m_route.proxy.c_str());
        // The signed-in user's own credentials (SSPI); no password is ever asked for.
        set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NTLM | CURLAUTH_NEGOTIATE));
        set(CURLOPT_PROXYUSERPWD, ":");
    }

    // An empty method follows the body: POST with one, GET without.
    const std::string method = spec.method.empty() ? (spec.hasBody ? "POST" : "GET") : spec.method;
    if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || spec.hasBody) {
        // Setting post fields already makes curl send a POST, so only other methods need naming.
        // The size is set before the body is copied: curl then copies that many bytes and does not
        // stop at a zero byte.
        if (method != "POST") {
            set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body.size()));
        set(CURLOPT_COPYPOSTFIELDS, spec.body.c_str());
    }

    for (const auto& header : spec.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        const std::string line =
            header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    }
    // No "100 Continue" round trip before a body.
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    set(CURLOPT_HTTPHEADER, m_headerList);
    return ok && m_headerList != nullptr;
}

size_t CurlTransfer::OnWrite(char* data, size_t size, size_t count, void* self) {
    return static_cast<CurlTransfer*>(self)->Write(data, size * count);
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    static_cast<CurlTransfer*>(self)->Header(std::string(data, size * count));
    // Anything other than the full size would make curl abort the transfer.
    return size * count;
}

void CurlTransfer::Header(const std::string& raw) {
    const std::string line = Trim(raw);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new answer (after a redirect or an interim 1xx): forget the previous one's headers.
        m_headers.clear();
        m_statusText = ReasonPhrase(line);
        return;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        m_headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
}

size_t CurlTransfer::Write(const char* data, size_t size) {
    // Comes before any body byte is stored or queued, so the receiver knows the status and length
    // before the first Data notice.
    PublishHeaders();
    if (m_request->spec.storage == WebRequest::Storage_Memory) {
        return WriteToMemory(data, size);
    }
    return WriteToSink(data, size);
}

size_t CurlTransfer::WriteToMemory(const char* data, size_t size) {
    // A body may fill the limit exactly: with a limit of 10 and 8 bytes held, 2 more fit, while 3
    // more make 11 and end the transfer.
    if (static_cast<long long>(m_body.size() + size) > m_request->spec.memoryLimit) {
        m_overLimit = true;
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(m_body);
        return 0;  // stops the transfer
    }
    m_body.append(data, size);
    m_request->bytesReceived += static_cast<long long>(size);
    return size;
}

size_t CurlTransfer::WriteToSink(const char* data, size_t size) {
    // An error page must not end up in the sink. Its bytes are reported as taken, so the transfer
    // runs to its end and Finish can report the status.
    if (Status() >= 400) {
        return size;
    }
    WebRequestImpl& request = *m_request;
    // Counts both what is posted but not yet consumed and what is still collected here. Flush
    // moves the second into the first, so the check after it needs bytesQueued alone.
    if (request.bytesQueued.load() + static_cast<long long>(m_pending.size()) >= kPauseBytes) {
        Flush();
        // Flag first, then look again: the GUI thread may have caught up in between, and it
        // only asks for a resume when it sees the flag.
        request.pausedForSink.store(true);
        if (request.bytesQueued.load() >= kPauseBytes) {
            return CURL_WRITEFUNC_PAUSE;  // curl keeps this block and offers it again
        }
        request.pausedForSink.store(false);
    }
    // Reached only when not pausing: a block stored before a pause would be stored again when curl
    // offers it the second time.
    m_pending.insert(m_pending.end(), data, data + size);
    request.bytesReceived += static_cast<long long>(size);
    // Small blocks are gathered into one notice; a remainder below kChunkBytes goes out with
    // Finish.
    if (m_pending.size() >= kChunkBytes) {
        Flush();
    }
    return size;
}

int CurlTransfer::Status() const {
    // Stays 0 while no answer has arrived, so a failed connection is never mistaken for an HTTP
    // error.
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}

void CurlTransfer::PublishHeaders() {
    if (m_headersPublished) {
        return;
    }
    m_headersPublished = true;
    WebNotice notice;
    notice.kind = WebNotice::Headers;
    notice.request = m_request;
    notice.response = Snapshot();
    // Stored before the post, so whoever handles the notice finds the length already there. It is
    // -1 when the server named none.
    m_request->bytesExpected.store(notice.response->contentLength);
    m_post(std::move(notice));
}

std::shared_ptr<WebResponseData> CurlTransfer::Snapshot() const {
    auto data = std::make_shared<WebResponseData>();
    data->status = Status();
    data->statusText = m_statusText;
    data->headers = m_headers;
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
        data->contentLength = length;
    }
    const char* url = nullptr;
    if (curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
        // Copied, since the string curl hands out belongs to the handle and ends with it.
        data->url = url;
    }
    return data;
}

void CurlTransfer::Flush() {
    if (m_pending.empty()) {
        return;
    }
    WebNotice notice;
    notice.kind = WebNotice::Data;
    notice.request = m_request;
    notice.data = std::make_shared<const std::vector<char>>(std::move(m_pending));
    m_pending = std::vector<char>();
    // Counted before the post: the receiver may consume the chunk at once, and notice.data is gone
    // once the notice has been moved.
    m_request->bytesQueued += static_cast<long long>(notice.data->size());
    m_post(std::move(notice));
}

void CurlTransfer::Resume() {
    if (m_curl) {
        // curl may deliver the withheld block from inside this call, so Write can run, and even
        // pause again, before it returns.
        curl_easy_pause(m_curl, CURLPAUSE_CONT);
    }
}

std::string CurlTransfer::FailureText(CURLcode result, int status) const {
    if (result != CURLE_OK) {
        // The error buffer names the details of this failure; curl's general text for the code
        // stands in when it is empty.
        return m_error[0] ? std::string(m_error) : std::string(curl_easy_strerror(result));
    }
    // A 503 gives "Error: Service Unavailable (503)", or "Error: HTTP (503)" over HTTP/2, which
    // sends no reason phrase.
    return "Error: " + (m_statusText.empty() ? std::string("HTTP") : m_statusText) + " (" +
           std::to_string(status) + ")";
}

bool CurlTransfer::ProxyRefusedSignIn(int status) const {
    if (m_route.proxy.empty()) {
        return false;
    }
    long connectStatus = 0;
    curl_easy_getinfo(m_curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    // For an https address the proxy answers the CONNECT request, and its 407 shows only in the
    // connect code; for plain http it is the response status itself.
    return connectStatus == kProxyAuthRequired || status == kProxyAuthRequired;
}

bool CurlTransfer::ShouldGoDirect(CURLcode result) const {
    // Going direct is considered only while no body byte has been counted and the failure lies in
    // reaching the proxy, not in what came through it.
    return m_route.directFallback && m_request->bytesReceived.load() == 0 &&
           (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_PROXY);
}

std::string CurlTransfer::RefusalText() const {
    std::string where = m_request->spec.url;
    // A relative Location keeps the scheme, so only an absolute one is ever refused.
    for (const auto& header : m_headers) {
        // The headers kept are those of the last answer, so after a refused redirect they still
        // hold its Location. Names are compared without regard to case, as HTTP/2 sends them in
        // lower case.
        if (Status() / 100 == 3 && curl_strequal(header.first.c_str(), "Location")) {
            where = header.second;
        }
    }
    return "Refused " + where +
           (m_request->spec.httpsOnly ? ": only https addresses are allowed"
                                      : ": only http and https addresses are allowed");
}

void CurlTransfer::Finish(CURLcode result) {
    // Sends the collected remainder first, so no data follows the State notice.
    Flush();
    std::shared_ptr<WebResponseData> data =
        m_curl ? Snapshot() : std::make_shared<WebResponseData>();
    // A write error alone could have another cause; together with the flag it means WriteToMemory
    // stopped the transfer on purpose, which is not a failure in itself.
    const bool overLimit = m_overLimit && result == CURLE_WRITE_ERROR;
    WebNotice notice;
    notice.kind = WebNotice::State;
    notice.request = m_request;
    if (result == CURLE_UNSUPPORTED_PROTOCOL) {
        // Only the schemes the request allows were ever given to curl: the address or a
        // redirect leads elsewhere, and it will on every attempt.
        notice.state = WebRequest::State_Failed;
        notice.refused = true;
        notice.error = RefusalText();
    } else if (m_curl && ProxyRefusedSignIn(data->status)) {
        KV_LOG_ERROR(
            "Proxy %s refused %s: 407 Proxy Authentication Required, the user's own "
            "sign-on was not accepted",
            m_route.proxy.c_str(), m_request->spec.url.c_str());
        notice.state = WebRequest::State_Failed;
        notice.error = "The proxy " + m_route.proxy +
                       " asks for a sign-in the installer cannot give (407 Proxy Authentication "
                       "Required)";
    } else if ((result != CURLE_OK && !overLimit) || data->status >= 400) {
        notice.state = WebRequest::State_Failed;
        // Over the limit, curl's write error would hide the real cause, so the text is built from
        // the HTTP status instead.
        notice.error = FailureText(overLimit ? CURLE_OK : result, data->status);
    } else {
        notice.state = WebRequest::State_Completed;
    }
    if (overLimit) {
        data->bodyOverLimit = true;
    } else if (m_request->spec.storage == WebRequest::Storage_Memory) {
        data->body = std::move(m_body);
        // The stream reads data->body in place, so it is made after the move and the body must
        // stay unchanged while the stream is in use.
        data->stream = std::make_unique<wxMemoryInputStream>(data->body.data(), data->body.size());
    }
    notice.response = std::move(data);
    m_post(std::move(notice));
}

}  // namespace KvDownloader
