#pragma once

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/WebNotice.h"

namespace KvDownloader {

class CurlTransfer;
struct ProxyRoute;
struct WebRequestImpl;

// The transfer thread of one session: a curl multi handle driven with curl_multi_poll, so it
// sleeps until a socket, a curl timer or a command from the GUI thread needs it.
class CurlWorker {
public:
    explicit CurlWorker(WebNoticePoster post);
    // Stops the thread; transfers still running are dropped without any notice.
    ~CurlWorker();
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    bool IsOk() const { return m_multi != nullptr; }
    // Called from the GUI thread; ignored once the worker has stopped.
    void Add(const std::shared_ptr<WebRequestImpl>& request);
    void Cancel(const std::shared_ptr<WebRequestImpl>& request);
    void Resume(const std::shared_ptr<WebRequestImpl>& request);
    void Stop();

    // curl_global_init, once per process; must run before any thread is started. False when
    // it failed: no worker is started then.
    static bool GlobalInit();

private:
    struct Command {
        enum Kind { Add, Cancel, Resume } kind;
        std::shared_ptr<WebRequestImpl> request;
    };

    void Push(Command::Kind kind, const std::shared_ptr<WebRequestImpl>& request);
    void Run();
    void RunCommands();
    void AddTransfer(const std::shared_ptr<WebRequestImpl>& request);
    void StartTransfer(const std::shared_ptr<WebRequestImpl>& request, const ProxyRoute& route);
    void RemoveTransfer(const WebRequestImpl* request);
    void ReapFinished();
    // A multi handle that reports errors would turn the loop into a spin: its transfers fail
    // and the thread pauses before it tries again.
    void FailAllAndPause(CURLMcode error);

    WebNoticePoster m_post;
    CURLM* m_multi = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Command> m_commands;
    bool m_stopped = false;
    std::atomic<bool> m_stop{false};
    // Transfer thread only.
    std::map<const WebRequestImpl*, std::unique_ptr<CurlTransfer>> m_transfers;
};

}  // namespace KvDownloader
