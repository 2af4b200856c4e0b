#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

namespace KvDownloader {

class Downloader;

// The process-wide entry point to downloading: owns the one Downloader and refuses a second
// download while bytes of one are flowing. GUI thread only, except the first GetInstance().
class DownloaderManager {
public:
    static DownloaderManager* GetInstance();
    virtual ~DownloaderManager();

    bool StartDownload(const wxString& url, const wxString& savePath, wxEvtHandler* eventSink);
    bool StopDownload();
    bool IsDownloading() const;
    std::int64_t GetDownloadSpeed() const;
    int GetDownloadProgress() const;

private:
    DownloaderManager();
    DownloaderManager(const DownloaderManager&) = delete;
    DownloaderManager& operator=(const DownloaderManager&) = delete;

    std::unique_ptr<Downloader> m_pDownloader;
};

}  // namespace KvDownloader
