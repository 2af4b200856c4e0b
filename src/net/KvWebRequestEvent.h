#pragma once

#include <wx/event.h>

#include <memory>
#include <vector>

#include "net/WebRequest.h"
#include "net/WebResponse.h"

namespace KvDownloader {

// An event of a web request, delivered to the request's sink on the GUI thread. Its id is the
// request's id, so handlers can be bound per request id.
class KvWebRequestEvent : public wxEvent {
public:
    using Buffer = std::shared_ptr<const std::vector<char>>;

    KvWebRequestEvent(wxEventType type = wxEVT_NULL, int id = wxID_ANY,
                      WebRequest::State state = WebRequest::State_Idle,
                      const WebRequest& request = WebRequest(),
                      const WebResponse& response = WebResponse(),
                      const wxString& errorDescription = wxString());

    WebRequest::State GetState() const { return m_state; }
    const WebRequest& GetRequest() const { return m_request; }
    const WebResponse& GetResponse() const { return m_response; }
    // Why a request failed; empty otherwise.
    const wxString& GetErrorDescription() const { return m_errorDescription; }
    // A failure no retry can change: the address, or a redirect, leads where requests may not
    // go (plain http where only https is allowed, or another scheme).
    bool IsPermanentFailure() const { return m_permanentFailure; }
    void SetPermanentFailure(bool permanent) { m_permanentFailure = permanent; }

    // The bytes of an EVT_WEBREQUEST_DATA event; valid while the event lives.
    const void* GetDataBuffer() const;
    size_t GetDataSize() const;
    void SetDataBuffer(Buffer data) { m_data = std::move(data); }

    wxEvent* Clone() const override { return new KvWebRequestEvent(*this); }

private:
    WebRequest::State m_state;
    WebRequest m_request;
    WebResponse m_response;
    wxString m_errorDescription;
    bool m_permanentFailure = false;
    Buffer m_data;
};

wxDECLARE_EVENT(EVT_WEBREQUEST_STATE, KvWebRequestEvent);
wxDECLARE_EVENT(EVT_WEBREQUEST_DATA, KvWebRequestEvent);

}  // namespace KvDownloader
