#pragma once

#include <wx/string.h>
#include <wx/thread.h>

#include <cstdint>

namespace KvDownloader {

// A blocking download of one byte range of a plain-HTTP URL into one part file, on a detached
// thread: the worker a multi-part download would use. Nothing in the program starts one.
class DownloadThread : public wxThread {
public:
    DownloadThread(const wxString& url, const wxString& partPath, std::uint64_t rangeStart,
                   std::uint64_t rangeEnd);
    ~DownloadThread() override;

    // Deletes the part file and clears the part's fields.
    void ResetPart();

    // Progress hints for another thread.
    bool IsFailed() const { return m_bFailed; }
    std::uint64_t GetDownloadedBytes() const { return m_ullDownloadedBytes; }

protected:
    ExitCode Entry() override;

private:
    void ClearFields();

    bool m_bFailed = false;
    std::uint64_t m_ullRangeStart;
    std::uint64_t m_ullRangeEnd;
    std::uint64_t m_ullPartSize;
    std::uint64_t m_ullDownloadedBytes = 0;
    wxString m_strUrl;
    wxString m_strPartPath;
};

}  // namespace KvDownloader
