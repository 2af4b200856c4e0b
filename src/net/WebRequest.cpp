/*
 * Each handle works through the shared m_impl, and a null one yields defaults. Setters change the
 * spec only while the request is idle, because the transfer thread reads it after the start. Start
 * and Cancel reach the session through a weak pointer, so a request does not keep its session
 * alive.
 */
#include "net/WebRequest.h"

#include "net/WebRequestImpl.h"
#include "net/WebSessionCore.h"

namespace KvDownloader {

WebRequest::WebRequest(std::shared_ptr<WebRequestImpl> impl) : m_impl(std::move(impl)) {}

void WebRequest::SetHeader(const wxString& name, const wxString& value) {
    if (!m_impl || m_impl->state != State_Idle) {
        return;
    }
    auto& headers = m_impl->spec.headers;
    for (auto& header : headers) {
        // The false argument makes the comparison ignore case, so "content-type" replaces the
        // value of "Content-Type" and the first spelling stays.
        if (name.IsSameAs(wxString::FromUTF8(header.first), false)) {
            header.second = value.utf8_string();
            return;
        }
    }
    headers.emplace_back(name.utf8_string(), value.utf8_string());
}

void WebRequest::SetMethod(const wxString& method) {
    if (m_impl && m_impl->state == State_Idle) {
        m_impl->spec.method = method.Upper().utf8_string();
    }
}

void WebRequest::SetData(const wxString& text, const wxString& contentType, const wxMBConv& conv) {
    if (!m_impl || m_impl->state != State_Idle) {
        return;
    }
    const wxScopedCharBuffer bytes = text.mb_str(conv);
    // The explicit length keeps zero bytes, which encodings such as UTF-16 put inside the text.
    m_impl->spec.body.assign(bytes.data(), bytes.length());
    m_impl->spec.hasBody = true;
    // Replaces a Content-Type set earlier; a SetHeader call after this one wins in turn.
    SetHeader("Content-Type", contentType);
}

void WebRequest::SetStorage(Storage storage) {
    if (m_impl && m_impl->state == State_Idle) {
        m_impl->spec.storage = storage;
    }
}

WebRequest::Storage WebRequest::GetStorage() const {
    return m_impl ? m_impl->spec.storage : Storage_Memory;
}

void WebRequest::SetMemoryLimit(wxFileOffset bytes) {
    // A negative limit is ignored and the earlier one stays.
    if (m_impl && m_impl->state == State_Idle && bytes >= 0) {
        m_impl->spec.memoryLimit = bytes;
    }
}

void WebRequest::SetTimeout(int ms) {
    if (m_impl && m_impl->state == State_Idle && ms >= 0) {
        m_impl->spec.timeoutMs = ms;
    }
}

void WebRequest::SetHttpsOnly(bool httpsOnly) {
    if (m_impl && m_impl->state == State_Idle) {
        m_impl->spec.httpsOnly = httpsOnly;
    }
}

void WebRequest::Start() {
    // The cancelled flag is checked too, because cancelling an idle request leaves its state at
    // State_Idle.
    if (!m_impl || m_impl->state != State_Idle || m_impl->cancelled) {
        return;
    }
    // With the session gone nothing starts: the state stays idle and no event follows.
    if (auto session = m_impl->session.lock()) {
        session->Start(m_impl);
    }
}

void WebRequest::Cancel() {
    if (!m_impl || m_impl->cancelled || m_impl->finished) {
        return;
    }
    auto session = m_impl->session.lock();
    // Nothing is running for an idle request, and without a session nobody can be told, so only
    // the flag is set and no State_Cancelled event is asked for.
    if (m_impl->state == State_Idle || !session) {
        m_impl->cancelled = true;
        return;
    }
    session->Cancel(m_impl);
}

WebRequest::State WebRequest::GetState() const {
    return m_impl ? m_impl->state : State_Idle;
}

int WebRequest::GetId() const {
    return m_impl ? m_impl->id : wxID_ANY;
}

wxString WebRequest::GetURL() const {
    return m_impl ? wxString::FromUTF8(m_impl->spec.url) : wxString();
}

WebResponse WebRequest::GetResponse() const {
    return m_impl ? m_impl->response : WebResponse();
}

wxFileOffset WebRequest::GetBytesReceived() const {
    // An atomic load, so the count can be read while the transfer is under way.
    return m_impl ? m_impl->bytesReceived.load() : 0;
}

wxFileOffset WebRequest::GetBytesExpectedToReceive() const {
    return m_impl ? m_impl->bytesExpected.load() : -1;
}

}  // namespace KvDownloader
