/*
 * Read-only accessors over the WebResponseData that copies of a handle share, each with a fallback
 * for a handle that holds none. Texts are kept as UTF-8 bytes and converted on every call.
 */
#include "net/WebResponse.h"

#include "net/WebResponseData.h"

namespace KvDownloader {

WebResponse::WebResponse(std::shared_ptr<const WebResponseData> data) : m_data(std::move(data)) {}

int WebResponse::GetStatus() const {
    return m_data ? m_data->status : -1;
}

wxString WebResponse::GetStatusText() const {
    return m_data ? wxString::FromUTF8(m_data->statusText) : wxString();
}

wxString WebResponse::GetHeader(const wxString& name) const {
    if (!m_data) {
        return wxString();
    }
    // Stored order decides between duplicates; a header present with an empty value looks the same
    // to the caller as a missing one.
    for (const auto& header : m_data->headers) {
        if (name.IsSameAs(wxString::FromUTF8(header.first), false)) {
            return wxString::FromUTF8(header.second);
        }
    }
    return wxString();
}

wxFileOffset WebResponse::GetContentLength() const {
    return m_data ? m_data->contentLength : -1;
}

wxString WebResponse::GetURL() const {
    return m_data ? wxString::FromUTF8(m_data->url) : wxString();
}

wxInputStream* WebResponse::GetStream() const {
    return m_data ? m_data->stream.get() : nullptr;
}

wxString WebResponse::AsString(const wxMBConv& conv) const {
    if (!GetStream()) {
        return wxString();
    }
    // Reads the bytes rather than the stream, so the shared stream position stays put.
    return wxString(m_data->body.data(), conv, m_data->body.size());
}

bool WebResponse::IsBodyOverLimit() const {
    return m_data && m_data->bodyOverLimit;
}

}  // namespace KvDownloader
