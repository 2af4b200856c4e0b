#include "base/KvWorker.h"

namespace KvDownloader {

void KvWorker::Cancel() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    ++m_generation;
    m_busy = false;
}

void KvWorker::Finished() {
    // The thread's last act was queueing this result: it ends at once.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_busy = false;
}

}  // namespace KvDownloader
