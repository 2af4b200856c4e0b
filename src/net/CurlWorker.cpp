/*
 * Runs one thread that drives a curl multi handle. Add, Cancel and Resume only queue a command
 * under the mutex and wake the thread, which takes the whole queue, carries it out, lets curl move
 * data, reaps what has finished, flushes gathered bodies and then sleeps in the poll. The map of
 * transfers has no lock: the thread alone touches it until Stop has joined that thread. An easy
 * handle is taken off the multi handle before its transfer is destroyed.
 */
#include "net/CurlWorker.h"

#include <chrono>

#include "base/KvLogger.h"
#include "net/CurlTransfer.h"
#include "net/ProxyResolver.h"
#include "net/WebRequestImpl.h"

namespace KvDownloader {

namespace {
// With nothing to do the thread sleeps until woken; this only bounds a lost wake-up.
constexpr int kIdleWaitMs = 30000;
constexpr int kErrorPauseMs = 100;
}  // namespace

// The result is kept in a static, so a failed first call is never retried; concurrent callers wait
// in call_once and then read the same answer.
bool CurlWorker::GlobalInit() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

CurlWorker::CurlWorker(WebNoticePoster post) : m_post(std::move(post)) {
    if (!GlobalInit()) {
        return;
    }
    // A null handle starts no thread, and Push then drops every command.
    m_multi = curl_multi_init();
    if (m_multi) {
        m_thread = std::thread(&CurlWorker::Run, this);
    }
}

CurlWorker::~CurlWorker() {
    Stop();
    if (m_multi) {
        curl_multi_cleanup(m_multi);
    }
}

void CurlWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped) {
            return;
        }
        // Set under the mutex so that no Push can queue a command after the clear; m_stop is
        // separate and atomic because the loop reads it without the lock.
        m_stopped = true;
        m_commands.clear();
    }
    if (!m_thread.joinable()) {
        return;
    }
    m_stop.store(true);
    // Without the wake-up the join could wait out the full idle poll, up to 30 seconds.
    curl_multi_wakeup(m_multi);
    m_thread.join();
    for (auto& entry : m_transfers) {
        curl_multi_remove_handle(m_multi, entry.second->Handle());
    }
    m_transfers.clear();
}

void CurlWorker::Add(const std::shared_ptr<WebRequestImpl>& request) {
    Push(Command::Add, request);
}

void CurlWorker::Cancel(const std::shared_ptr<WebRequestImpl>& request) {
    Push(Command::Cancel, request);
}

void CurlWorker::Resume(const std::shared_ptr<WebRequestImpl>& request) {
    Push(Command::Resume, request);
}

void CurlWorker::Push(Command::Kind kind, const std::shared_ptr<WebRequestImpl>& request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped || !m_multi) {
            return;
        }
        m_commands.push_back(Command{kind, request});
    }
    // A wake-up sent while the thread is not polling is remembered by curl and ends its next poll
    // at once, so a command queued just before the poll is not left waiting.
    curl_multi_wakeup(m_multi);
}

void CurlWorker::Run() {
    while (!m_stop.load()) {
        RunCommands();
        int running = 0;
        CURLMcode result = curl_multi_perform(m_multi, &running);
        // Reaping comes first, so the flush below meets only transfers still running. Flushing
        // each round hands over bodies smaller than a chunk before the thread goes to sleep.
        ReapFinished();
        for (auto& entry : m_transfers) {
            entry.second->Flush();
        }
        // A failed perform skips the poll, so its error reaches the check below instead of being
        // overwritten.
        if (result == CURLM_OK) {
            result = curl_multi_poll(m_multi, nullptr, 0, kIdleWaitMs, nullptr);
        }
        if (result != CURLM_OK) {
            FailAllAndPause(result);
        }
    }
}

void CurlWorker::FailAllAndPause(CURLMcode error) {
    const CURLcode failure = error == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    for (auto& entry : m_transfers) {
        curl_multi_remove_handle(m_multi, entry.second->Handle());
        entry.second->Finish(failure);
    }
    m_transfers.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(kErrorPauseMs));
}

void CurlWorker::RunCommands() {
    std::vector<Command> commands;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapped out so the commands run without the mutex: adding a transfer may block on the
        // proxy lookup, and the GUI thread would otherwise block in Push.
        commands.swap(m_commands);
    }
    for (const Command& command : commands) {
        if (command.kind == Command::Add) {
            AddTransfer(command.request);
        } else if (command.kind == Command::Cancel) {
            RemoveTransfer(command.request.get());
        } else {
            auto found = m_transfers.find(command.request.get());
            // A resume can arrive after its transfer has ended; it then finds no entry and is
            // ignored.
            if (found != m_transfers.end()) {
                found->second->Resume();
            }
        }
    }
}

void CurlWorker::AddTransfer(const std::shared_ptr<WebRequestImpl>& request) {
    StartTransfer(request, ProxyResolver::Instance().RouteFor(request->spec.url));
}

void CurlWorker::StartTransfer(const std::shared_ptr<WebRequestImpl>& request,
                               const ProxyRoute& route) {
    auto transfer = std::make_unique<CurlTransfer>(request, m_post, route);
    if (!transfer->Prepare()) {
        // The request still gets its final state here, though its transfer never enters the map.
        transfer->Finish(CURLE_FAILED_INIT);
        return;
    }
    if (curl_multi_add_handle(m_multi, transfer->Handle()) != CURLM_OK) {
        transfer->Finish(CURLE_FAILED_INIT);
        return;
    }
    // The raw pointer is a sound key because the transfer holds a shared pointer to the request,
    // so the address cannot be reused while the entry exists.
    m_transfers[request.get()] = std::move(transfer);
}

void CurlWorker::RemoveTransfer(const WebRequestImpl* request) {
    auto found = m_transfers.find(request);
    if (found == m_transfers.end()) {
        return;
    }
    // Finish is not called, so dropping a transfer this way posts no result for it.
    curl_multi_remove_handle(m_multi, found->second->Handle());
    m_transfers.erase(found);
}

void CurlWorker::ReapFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // Handle and result are copied first, since the message does not survive removing the
        // handle.
        CURL* handle = message->easy_handle;
        const CURLcode result = message->data.result;
        char* privateData = nullptr;
        curl_easy_getinfo(handle, CURLINFO_PRIVATE, &privateData);
        auto* transfer = reinterpret_cast<CurlTransfer*>(privateData);
        curl_multi_remove_handle(m_multi, handle);
        // Keeps the request alive past the erase, which destroys the transfer and the reference it
        // holds.
        const std::shared_ptr<WebRequestImpl> request = transfer->Request();
        if (transfer->ShouldGoDirect(result)) {
            KV_LOG_INFO("Proxy unreachable for %s, going direct", request->spec.url.c_str());
            ProxyResolver::Instance().MarkUnreachable(request->spec.url);
            m_transfers.erase(request.get());
            // The old entry must be gone by now, as the new transfer uses the same key. The empty
            // route has directFallback false, so it does not allow another such retry.
            StartTransfer(request, ProxyRoute());
            continue;
        }
        transfer->Finish(result);
        m_transfers.erase(request.get());
    }
}

}  // namespace KvDownloader
