/*
 * Defines the event types and the event's access to body bytes, which sit in a shared buffer, so a
 * clone shares them instead of copying.
 */
#include "net/KvWebRequestEvent.h"

namespace KvDownloader {

wxDEFINE_EVENT(EVT_WEBREQUEST_STATE, KvWebRequestEvent);
wxDEFINE_EVENT(EVT_WEBREQUEST_DATA, KvWebRequestEvent);

KvWebRequestEvent::KvWebRequestEvent(wxEventType type, int id, WebRequest::State state,
                                     const WebRequest& request, const WebResponse& response,
                                     const wxString& errorDescription)
    : wxEvent(id, type),
      m_state(state),
      m_request(request),
      m_response(response),
      m_errorDescription(errorDescription) {}

// Null without a buffer, and possibly for an empty one, so go by GetDataSize.
const void* KvWebRequestEvent::GetDataBuffer() const {
    return m_data ? m_data->data() : nullptr;
}

size_t KvWebRequestEvent::GetDataSize() const {
    return m_data ? m_data->size() : 0;
}

}  // namespace KvDownloader
