#pragma once

#include <memory>

#include "net/WebNotice.h"

namespace KvDownloader {

class CurlWorker;
class KvWebRequestEvent;
struct WebRequestImpl;

// The shared state of a WebSession: its transfer thread, and the GUI-thread side that turns
// the thread's notices into events for the sinks. Notices travel through the application's
// own event queue, so they keep their order and arrive on the GUI thread; each carries only
// a weak reference to the session, so a destroyed session gets nothing.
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
    WebSessionCore() = default;

    static void Post(const std::weak_ptr<WebSessionCore>& session, WebNotice&& notice);
    static void DeleteOnGuiThread(WebRequestImpl* request);
    void Deliver(WebNotice& notice);
    void DeliverData(WebNotice& notice);
    void DeliverState(WebNotice& notice);
    static void Dispatch(WebRequestImpl& request, KvWebRequestEvent& event);

    std::unique_ptr<CurlWorker> m_worker;
};

}  // namespace KvDownloader
