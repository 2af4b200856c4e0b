#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <memory>

#include "net/WebRequest.h"

namespace KvDownloader {

class WebSessionCore;

// A set of web requests sharing one transfer thread and its connections. A cheap, copyable
// handle; the session ends when its last handle goes, and may end with requests in flight:
// they stop at once and deliver nothing more. Use on the GUI thread, with an application
// object present (events travel through its queue).
//
//   WebSession session = WebSession::New();
//   WebRequest request = session.CreateRequest(&handler, "https://host/path", 7);
//   request.SetStorage(WebRequest::Storage_None);
//   handler.Bind(EVT_WEBREQUEST_DATA, &Page::OnData, this);   // event.GetDataBuffer()/Size()
//   handler.Bind(EVT_WEBREQUEST_STATE, &Page::OnState, this); // event.GetState(), GetResponse()
//   request.Start();
class WebSession {
public:
    // An empty handle; IsOk() is false.
    WebSession() = default;
    // A new session with its own transfer thread.
    static WebSession New();

    bool IsOk() const;
    // A request whose events go to sink with the given id (an invalid request when the
    // session is not usable, the sink is null or the address is not an http or https
    // address with a host). The address is used as given. In release builds the request
    // accepts https only, redirects included (KvBuildSettings::IsHttpsOnly).
    WebRequest CreateRequest(wxEvtHandler* sink, const wxString& url, int id = wxID_ANY);

    // libcurl's process-wide set-up. Sessions call it themselves; calling it first thing in
    // the program keeps it ahead of every other thread.
    static void GlobalInit();
    // Stops every session's transfers for good; nothing is delivered afterwards. Call at the
    // end of the program while the application object still exists.
    static void ShutdownAll();

private:
    std::shared_ptr<WebSessionCore> m_core;
};

}  // namespace KvDownloader
