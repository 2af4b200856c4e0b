/*
 * Passes download requests and progress queries on to a single Downloader, created together with
 * the singleton from the address, path and part count that ConfigManager and the build settings
 * give at that moment. A start goes through only when IsDownloading() says no, and that answer
 * rests on the Downloader's byte count.
 */
#include "download/DownloaderManager.h"

#include <wx/thread.h>

#include "base/KvBuildSettings.h"
#include "base/KvLogger.h"
#include "download/Downloader.h"
#include "filemanager/ConfigManager.h"

namespace KvDownloader {

DownloaderManager* DownloaderManager::GetInstance() {
    static wxMutex mutex;
    static DownloaderManager* instance = nullptr;
    wxMutexLocker lock(mutex);
    if (!instance) {
        instance = new DownloaderManager();
    }
    return instance;
}

DownloaderManager::DownloaderManager() {
    ConfigManager* config = ConfigManager::GetInstance();
    m_pDownloader = std::make_unique<Downloader>(
        config->GetDownloadURL(), config->GetDownloadPath(), KvBuildSettings::DownloadParts());
}

// Defined here, where Downloader is a complete type: the header only forward-declares it, and
// unique_ptr must see the whole class to delete it.
DownloaderManager::~DownloaderManager() = default;

bool DownloaderManager::StartDownload(const wxString& url, const wxString& savePath,
                                      wxEvtHandler* eventSink) {
    KV_LOG_DEBUG("start download. url:%s ", url);
    if (IsDownloading()) {
        KV_LOG_ERROR("other task downloading...");
        return false;
    }
    return m_pDownloader->StartDownload(url, savePath, eventSink);
}

bool DownloaderManager::StopDownload() {
    if (!m_pDownloader) {
        return false;
    }
    m_pDownloader->StopDownload();
    // True says that the request was passed on; the Downloader's own outcome is not looked at.
    return true;
}

bool DownloaderManager::IsDownloading() const {
    return m_pDownloader && m_pDownloader->GetDownloadedBytes() > 0;
}

std::int64_t DownloaderManager::GetDownloadSpeed() const {
    return m_pDownloader ? m_pDownloader->GetDownloadSpeed() : 0;
}

int DownloaderManager::GetDownloadProgress() const {
    return m_pDownloader ? m_pDownloader->GetDownloadProgress() : 0;
}

}  // namespace KvDownloader
