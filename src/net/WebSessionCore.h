#pragma once

#include <wx/timer.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

#include "net/WebNotice.h"

namespace KvDownloader {

class CurlWorker;
class KvWebRequestEvent;
struct WebRequestImpl;

// The shared state of a WebSession: its transfer thread, and the GUI-thread side that turns
// the thread's notices into events for the sinks. Notices wait in the session's own queue, in
// order, and the application's event queue only says that some are waiting; it holds a weak
// reference to the session, so a destroyed session gets nothing. The GUI thread takes them in
// slices of a few milliseconds: the toolkit hands out queued events until none are left, so a
// fast download delivered one event per block would hold the GUI thread for as long as it
// lasts, with no paint, input or timer in between.
class WebSessionCore : public std::enable_shared_from_this<WebSessionCore> {
public:
    static std::shared_ptr<WebSessionCore> Create();
    ~WebSessionCore();

    bool IsOk() const;
    void Start(const std::shared_ptr<WebRequestImpl>& request);
    void Cancel(const std::shared_ptr<WebRequestImpl>& request);

    // A request's state holds a weak reference to its sink, which only the GUI thread may
    // touch: whichever thread lets go of a request last, it is deleted there.
    static std::shared_ptr<WebRequestImpl> NewRequest();

    // Stops every session's transfer thread and hands nothing more to the GUI thread. For the
    // end of the program, before the application object goes away.
    static void ShutdownAll();

private:
    // Shared with the transfer thread's poster, which must never own the session itself: the
    // session's end joins that thread.
    struct Queue {
        std::mutex mutex;
        std::deque<WebNotice> notices;
        bool deliveryAsked = false;
    };

    WebSessionCore() = default;

    static void Post(const std::weak_ptr<WebSessionCore>& session,
                     const std::shared_ptr<Queue>& queue, WebNotice&& notice);
    void DeliverQueued();
    void DeliverRestLater();
    bool TakeNext(WebNotice* notice);
    bool QueueEmpty() const;
    static void DeleteOnGuiThread(WebRequestImpl* request);
    void Deliver(WebNotice& notice);
    void DeliverData(WebNotice& notice);
    void DeliverState(WebNotice& notice);
    static void Dispatch(WebRequestImpl& request, KvWebRequestEvent& event);

    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    // Takes up delivery again after a slice, once the loop has run its other sources. Made on
    // first use: a session may be made before the application object.
    std::unique_ptr<wxTimer> m_sliceTimer;
    std::unique_ptr<CurlWorker> m_worker;
};

}  // namespace KvDownloader
