/*
 * Fetches a byte range with blocking wxHTTP calls and copies it to the part file block by block.
 * Entry does the whole job in one pass: check the address, connect, ask for the range, copy until
 * the stream ends, close. The fields set by the constructor are its input, while the byte count
 * and the failure flag are what it leaves for others to read.
 */
#include "download/DownloadThread.h"

#include <wx/log.h>
#include <wx/protocol/http.h>
#include <wx/url.h>
#include <wx/wfstream.h>

#include <memory>

#include "base/KvLogger.h"
#include "filemanager/FileManager.h"

namespace KvDownloader {

namespace {

constexpr size_t kBlockBytes = 1024;

}  // namespace

// A detached wxThread deletes itself when Entry returns, so the object must be created with new
// and must not be deleted by its creator once it runs.
DownloadThread::DownloadThread(const wxString& url, const wxString& partPath,
                               std::uint64_t rangeStart, std::uint64_t rangeEnd)
    : wxThread(wxTHREAD_DETACHED),
      m_ullRangeStart(rangeStart),
      m_ullRangeEnd(rangeEnd),
      m_ullPartSize(rangeEnd - rangeStart),
      m_strUrl(url),
      m_strPartPath(partPath) {}

DownloadThread::~DownloadThread() {
    ClearFields();
}

void DownloadThread::ResetPart() {
    // The file goes first, because ClearFields wipes the path that names it.
    FileManager::GetInstance()->RemoveFile(m_strPartPath);
    ClearFields();
}

void DownloadThread::ClearFields() {
    m_strPartPath.clear();
    m_ullRangeStart = 0;
    m_ullRangeEnd = 0;
    m_ullPartSize = 0;
    m_ullDownloadedBytes = 0;
    m_bFailed = false;
}

wxThread::ExitCode DownloadThread::Entry() {
    // Silences the toolkit's own messages on this thread. The KV_LOG lines write to the log file
    // directly and still appear.
    wxLogNull quiet;
    wxURL url(m_strUrl);
    if (m_strUrl.empty() || url.GetError() != wxURL_NOERR || !m_strUrl.Contains("http")) {
        KV_LOG_ERROR("Invalid URL: %s", m_strUrl);
        return 0;
    }
    // The URL's own port; plain HTTP's when it names none.
    unsigned short port = 80;
    unsigned long named = 0;
    if (url.GetPort().ToULong(&named) && named > 0 && named < 65536) {
        port = static_cast<unsigned short>(named);
    }
    wxHTTP http;
    http.SetTimeout(30);
    if (!http.Connect(url.GetServer(), port)) {
        KV_LOG_ERROR("Failed to connect to the server. errno: %d",
                     static_cast<int>(http.GetError()));
        m_bFailed = true;
        return 0;
    }
    if (http.GetError() != wxPROTO_NOERR) {
        KV_LOG_ERROR("HTTP errno: %d", static_cast<int>(http.GetError()));
        m_bFailed = true;
        return 0;
    }
    // Both bounds are inclusive in HTTP: 0 and 1023 ask for 1024 bytes. The header must be set
    // before GetInputStream, which sends the request.
    http.SetHeader("Range", wxString::Format("bytes=%llu-%llu",
                                             static_cast<unsigned long long>(m_ullRangeStart),
                                             static_cast<unsigned long long>(m_ullRangeEnd)));
    // wxHTTP connects only here, so a refused connection shows as a missing stream.
    std::unique_ptr<wxInputStream> in(http.GetInputStream(url.GetPath()));
    if (!in) {
        m_bFailed = true;
    } else {
        // Creates the file or empties an existing one, so each run writes the range from its first
        // byte.
        wxFileOutputStream out(m_strPartPath);
        if (!out.IsOk()) {
            m_bFailed = true;
            KV_LOG_ERROR("open out stream fail, errno: %d", static_cast<int>(out.GetLastError()));
        } else {
            char block[kBlockBytes];
            for (;;) {
                in->Read(block, sizeof(block));
                // A read may bring less than a full block, so just the bytes that arrived are
                // written and counted.
                const size_t got = in->LastRead();
                if (got == 0) {
                    break;
                }
                out.Write(block, got);
                m_ullDownloadedBytes += got;
            }
            out.Close();
        }
    }
    // The stream reads through the connection that http owns, so it has to go before that is
    // closed.
    in.reset();
    http.Close();
    return 0;
}

}  // namespace KvDownloader
