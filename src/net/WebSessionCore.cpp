#include "net/WebSessionCore.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "net/CurlTransfer.h"
#include "net/CurlWorker.h"
#include "net/KvWebRequestEvent.h"
#include "net/WebRequestImpl.h"
#include "net/WebResponseData.h"

namespace KvDownloader {

namespace {

// Live sessions, so the end of the program can stop their threads. Never destroyed: a
// transfer thread may still be winding down while static objects are torn down.
struct Registry {
    std::mutex mutex;
    bool closed = false;
    std::vector<std::weak_ptr<WebSessionCore>> sessions;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Long enough to carry several MiB of data per slice, short enough to stay within a frame.
constexpr std::chrono::milliseconds kSliceBudget(8);

bool IsFinal(WebRequest::State state) {
    return state == WebRequest::State_Completed || state == WebRequest::State_Failed ||
           state == WebRequest::State_Cancelled;
}

}  // namespace

std::shared_ptr<WebSessionCore> WebSessionCore::Create() {
    std::shared_ptr<WebSessionCore> core(new WebSessionCore);
    std::weak_ptr<WebSessionCore> weak = core;
    std::shared_ptr<Queue> queue = core->m_queue;
    core->m_worker = std::make_unique<CurlWorker>(
        [weak, queue](WebNotice&& notice) { Post(weak, queue, std::move(notice)); });
    bool closed = false;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto& sessions = registry.sessions;
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                      [](const auto& entry) { return entry.expired(); }),
                       sessions.end());
        sessions.push_back(core);
        closed = registry.closed;
    }
    if (closed) {
        core->m_worker->Stop();
    }
    return core;
}

WebSessionCore::~WebSessionCore() = default;

bool WebSessionCore::IsOk() const {
    return m_worker && m_worker->IsOk();
}

void WebSessionCore::ShutdownAll() {
    std::vector<std::shared_ptr<WebSessionCore>> live;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.closed = true;
        for (const auto& entry : registry.sessions) {
            if (auto core = entry.lock()) {
                live.push_back(core);
            }
        }
    }
    for (const auto& core : live) {
        core->m_worker->Stop();
    }
}

void WebSessionCore::Post(const std::weak_ptr<WebSessionCore>& session,
                          const std::shared_ptr<Queue>& queue, WebNotice&& notice) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.closed || !wxTheApp) {
        return;
    }
    std::lock_guard<std::mutex> queued(queue->mutex);
    queue->notices.push_back(std::move(notice));
    if (queue->deliveryAsked) {
        return;
    }
    queue->deliveryAsked = true;
    wxTheApp->CallAfter([session] {
        if (auto core = session.lock()) {
            core->DeliverQueued();
        }
    });
}

void WebSessionCore::DeliverQueued() {
    if (m_sliceTimer && m_sliceTimer->IsRunning()) {
        return;  // a slice has ended on its budget; the timer takes up the rest
    }
    const auto start = std::chrono::steady_clock::now();
    WebNotice notice;
    while (TakeNext(&notice)) {
        Deliver(notice);
        notice = WebNotice();
        if (std::chrono::steady_clock::now() - start >= kSliceBudget && !QueueEmpty()) {
            DeliverRestLater();
            return;
        }
    }
}

// After the loop's other sources: asked again through the event queue, the rest would be
// handed out in the same pass.
void WebSessionCore::DeliverRestLater() {
    if (!m_sliceTimer) {
        m_sliceTimer = std::make_unique<wxTimer>();
        std::weak_ptr<WebSessionCore> weak = weak_from_this();
        m_sliceTimer->Bind(wxEVT_TIMER, [weak](wxTimerEvent&) {
            if (auto session = weak.lock()) {
                session->DeliverQueued();
            }
        });
    }
    m_sliceTimer->StartOnce(1);
}

// Each notice taken clears the ask, so one that arrives while a sink handles this one is
// asked for again: a sink may run a nested event loop (a modal notice), which then delivers
// it, as the queue did before slices.
bool WebSessionCore::TakeNext(WebNotice* notice) {
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    m_queue->deliveryAsked = false;
    if (m_queue->notices.empty()) {
        return false;
    }
    *notice = std::move(m_queue->notices.front());
    m_queue->notices.pop_front();
    return true;
}

bool WebSessionCore::QueueEmpty() const {
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    return m_queue->notices.empty();
}

std::shared_ptr<WebRequestImpl> WebSessionCore::NewRequest() {
    return std::shared_ptr<WebRequestImpl>(new WebRequestImpl, &WebSessionCore::DeleteOnGuiThread);
}

void WebSessionCore::DeleteOnGuiThread(WebRequestImpl* request) {
    if (wxThread::IsMain()) {
        delete request;
        return;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Once delivery has closed the program is ending: the request is left to the process's
    // end rather than touched off the GUI thread.
    if (!registry.closed && wxTheApp) {
        wxTheApp->CallAfter([request] { delete request; });
    }
}

void WebSessionCore::Start(const std::shared_ptr<WebRequestImpl>& request) {
    request->state = WebRequest::State_Active;
    WebNotice active;
    active.request = request;
    active.state = WebRequest::State_Active;
    Post(weak_from_this(), m_queue, std::move(active));
    m_worker->Add(request);
}

void WebSessionCore::Cancel(const std::shared_ptr<WebRequestImpl>& request) {
    request->cancelled = true;
    m_worker->Cancel(request);
    WebNotice cancelled;
    cancelled.request = request;
    cancelled.state = WebRequest::State_Cancelled;
    Post(weak_from_this(), m_queue, std::move(cancelled));
}

void WebSessionCore::Deliver(WebNotice& notice) {
    switch (notice.kind) {
        case WebNotice::Headers:
            if (!notice.request->finished) {
                notice.request->response = WebResponse(notice.response);
            }
            break;
        case WebNotice::Data:
            DeliverData(notice);
            break;
        case WebNotice::State:
            DeliverState(notice);
            break;
    }
}

void WebSessionCore::DeliverData(WebNotice& notice) {
    WebRequestImpl& request = *notice.request;
    const long long left = (request.bytesQueued -= static_cast<long long>(notice.data->size()));
    if (left < CurlTransfer::kResumeBytes && request.pausedForSink.exchange(false)) {
        m_worker->Resume(notice.request);
    }
    if (request.cancelled || request.finished) {
        return;
    }
    KvWebRequestEvent event(EVT_WEBREQUEST_DATA, request.id, WebRequest::State_Active,
                            WebRequest(notice.request), request.response);
    event.SetDataBuffer(notice.data);
    Dispatch(request, event);
}

void WebSessionCore::DeliverState(WebNotice& notice) {
    WebRequestImpl& request = *notice.request;
    if (request.finished || (request.cancelled && notice.state != WebRequest::State_Cancelled)) {
        return;
    }
    if (IsFinal(notice.state)) {
        request.finished = true;
        request.state = notice.state;
        if (notice.response) {
            request.response = WebResponse(notice.response);
        }
    }
    KvWebRequestEvent event(EVT_WEBREQUEST_STATE, request.id, notice.state,
                            WebRequest(notice.request), request.response,
                            wxString::FromUTF8(notice.error));
    event.SetPermanentFailure(notice.refused);
    Dispatch(request, event);
}

void WebSessionCore::Dispatch(WebRequestImpl& request, KvWebRequestEvent& event) {
    if (wxEvtHandler* sink = request.sink.get()) {
        sink->ProcessEvent(event);
    }
}

}  // namespace KvDownloader
