#pragma once

#include <wx/event.h>

#include <atomic>
#include <thread>
#include <utility>

namespace KvDownloader {

// Work that would hold up the GUI thread, run on a thread of its own: one piece at a time,
// owned by one object and joined by it. The result comes back on the GUI thread through the
// owner's event queue, and never after Cancel, a newer Run, or the worker's end; so a
// destroyed owner gets no call, as the owner's own base destroys what is still queued.
//
// Make the worker a member of its owner, after whatever its work reads: members end first.
class KvWorker {
public:
    explicit KvWorker(wxEvtHandler* owner) : m_owner(owner) {}
    ~KvWorker() { Cancel(); }
    KvWorker(const KvWorker&) = delete;
    KvWorker& operator=(const KvWorker&) = delete;

    // GUI thread. Cancels what runs, then calls work(stop) on a new thread and, unless
    // cancelled meanwhile, done(result) on the GUI thread. Work that takes long checks stop
    // between its steps and returns soon once it is set. Both are copied: take values, not
    // references into objects the GUI thread may change meanwhile.
    template <typename Work, typename Done>
    void Run(Work work, Done done) {
        Cancel();
        const unsigned generation = ++m_generation;
        m_stop = false;
        m_busy = true;
        m_thread = std::thread([this, generation, work, done] {
            auto result = work(m_stop);
            m_owner->CallAfter([this, generation, done, result] {
                if (generation == m_generation) {
                    Finished();
                    done(result);
                }
            });
        });
    }

    // GUI thread. Tells the work to stop and waits for its thread; no result comes after.
    void Cancel();
    // From Run until its result has been handed over or it was cancelled.
    bool IsBusy() const { return m_busy; }

private:
    void Finished();

    wxEvtHandler* m_owner;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Tells a result from an earlier Run, still queued, from the current one's.
    unsigned m_generation = 0;
    bool m_busy = false;
};

}  // namespace KvDownloader
