#pragma once

#include <wx/event.h>
#include <wx/filefn.h>
#include <wx/string.h>

#include <memory>

#include "net/WebResponse.h"

namespace KvDownloader {

struct WebRequestImpl;

// One asynchronous HTTP(S) request, made by WebSession::CreateRequest. A cheap, copyable
// handle: copies name the same request, and a started request runs on even when every
// handle is gone. All calls belong on the GUI thread.
//
// Life of a request:
//   CreateRequest(sink, url, id) -> Set...() -> Start() -> events on the sink -> one final state.
// The sink receives, on the GUI thread and in this order:
//   EVT_WEBREQUEST_STATE with State_Active right after Start();
//   EVT_WEBREQUEST_DATA events carrying the body (storage "none" only);
//   exactly one final EVT_WEBREQUEST_STATE: State_Completed, State_Failed or State_Cancelled.
// Nothing is delivered after the final state, nothing is delivered once Cancel() has been
// called except the State_Cancelled event itself, and nothing reaches a sink that has been
// destroyed.
//
// A final status of 400 or more makes the request fail with an error description such as
// "Error: Service Unavailable (503)"; the response is still there for its status and headers.
// Without any answer (refused connection, TLS failure, bad address) the request fails with
// curl's description and the response's status is 0. Redirects are followed (http and https
// only). TLS peers are always verified. An address or redirect the request may not follow
// (plain http when https only) fails at once with a permanent failure
// (KvWebRequestEvent::IsPermanentFailure): no retry will get further.
class WebRequest {
public:
    enum State {
        State_Idle,
        State_Unauthorized,  // never delivered: authentication challenges are not supported
        State_Active,
        State_Completed,
        State_Failed,
        State_Cancelled
    };
    enum Storage {
        // The body is kept and handed over with the final state (WebResponse::GetStream).
        // Meant for small answers: a body past the memory limit is dropped, see
        // SetMemoryLimit.
        Storage_Memory,
        // The body is handed over only as EVT_WEBREQUEST_DATA events and never kept. The body
        // of an error answer (status 400 or more) is not delivered, so it can never be taken
        // for content. While the sink has more than a few MiB of data events still to handle,
        // the transfer is paused, so memory stays bounded however fast the peer sends.
        Storage_None
    };

    static constexpr wxFileOffset kDefaultMemoryLimit = 1024 * 1024;

    WebRequest() = default;
    explicit WebRequest(std::shared_ptr<WebRequestImpl> impl);

    // False for a request that could not be created; every other call then does nothing.
    bool IsOk() const { return m_impl != nullptr; }
    // Handles are equal when they name the same request.
    bool operator==(const WebRequest& other) const { return m_impl == other.m_impl; }
    bool operator!=(const WebRequest& other) const { return m_impl != other.m_impl; }

    // Setters work only before Start().
    // Replaces an earlier header of the same name (compared without regard to case).
    void SetHeader(const wxString& name, const wxString& value);
    // "GET" unless set; a request with data and no method is a "POST".
    void SetMethod(const wxString& method);
    // Sends text, converted with conv, as the body, and sets "Content-Type".
    void SetData(const wxString& text, const wxString& contentType,
                 const wxMBConv& conv = wxConvUTF8);
    void SetStorage(Storage storage);
    Storage GetStorage() const;
    // Largest body memory storage keeps (default 1 MiB). A longer body stops the transfer
    // there; the request still ends as the status decides, with no stream and
    // WebResponse::IsBodyOverLimit() true.
    void SetMemoryLimit(wxFileOffset bytes);
    // The whole attempt, from connecting to the last body byte; past it the request fails.
    // None unless set.
    void SetTimeout(int ms);
    // Refuses plain http, for the address given and for every redirect. Release builds start
    // every request this way.
    void SetHttpsOnly(bool httpsOnly);

    // Starts an idle request; does nothing otherwise.
    void Start();
    // Stops an active request. Its State_Cancelled event follows after the events already
    // handled; data or states it had not delivered yet are dropped. Cancelling an idle
    // request keeps it from ever starting.
    void Cancel();

    // State as far as delivered events have told the sink (State_Active from Start() on).
    State GetState() const;
    int GetId() const;
    wxString GetURL() const;
    // Latest answer seen: headers once the body starts, everything with the final state.
    WebResponse GetResponse() const;
    // Body bytes received so far (also usable from the sink's timer while data flows).
    wxFileOffset GetBytesReceived() const;
    // "Content-Length" of the answer once its body starts; -1 while unknown.
    wxFileOffset GetBytesExpectedToReceive() const;

private:
    std::shared_ptr<WebRequestImpl> m_impl;
};

}  // namespace KvDownloader
