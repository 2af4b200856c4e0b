#pragma once

#include <wx/event.h>
#include <wx/file.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "net/WebRequest.h"
#include "net/WebSession.h"

namespace KvDownloader {

// One byte range of the package, fetched by a request of its own into a file of its own, so
// it can be continued on its own after a failure or a restart.
class DownloadPart {
public:
    struct Range {
        std::int64_t first = 0;
        std::int64_t last = -1;  // inclusive, as in HTTP
    };

    // "bytes FIRST-LAST/TOTAL" of a 206 answer.
    struct ContentRange {
        long long first = -1;
        long long last = -1;
        long long total = -1;
    };

    DownloadPart(int index, const wxString& path, Range range);
    // Cancels the request and closes the file; the file stays for the next start.
    ~DownloadPart();
    DownloadPart(const DownloadPart&) = delete;
    DownloadPart& operator=(const DownloadPart&) = delete;

    // count equal ranges over total bytes; the last one takes what is left over.
    static std::vector<Range> Split(std::int64_t total, int count);
    // False for a missing or malformed header and for an unknown total ("*").
    static bool ParseContentRange(const wxString& header, ContentRange* range);
    // Whether an answer carries exactly the bytes first..last of a file of total bytes.
    static bool AnswerFits(int status, const wxString& contentRange, std::int64_t first,
                           std::int64_t last, std::int64_t total);

    int Index() const { return m_index; }
    const wxString& Path() const { return m_strPath; }
    const Range& GetRange() const { return m_range; }
    std::int64_t Span() const { return m_range.last - m_range.first + 1; }
    std::int64_t OnDisk() const { return m_lOnDisk; }
    bool IsWhole() const { return m_lOnDisk >= Span(); }

    // Opens the file for appending (or empties it first) and learns how much of the range it
    // holds; a file longer than its range is emptied. False when it cannot be opened.
    bool Open(bool truncate, unsigned long* error);
    // Asks for the rest of the range, with If-Range when there is a validator.
    bool Begin(WebSession& session, wxEvtHandler* sink, const wxString& url,
               const wxString& validator);
    bool Owns(const WebRequest& request) const { return m_request.IsOk() && request == m_request; }
    const WebRequest& Request() const { return m_request; }
    // The first byte this request asked for.
    std::int64_t AskedFirst() const { return m_lAskedFirst; }
    bool IsAdopted() const { return m_bAdopted; }
    void SetAdopted() { m_bAdopted = true; }

    // Bytes written; error receives the file's last error.
    size_t Write(const void* data, size_t size, int* error);
    void Close();
    // Cancels, closes and deletes the file.
    void Remove();

private:
    void Cancel();

    int m_index;
    wxString m_strPath;
    Range m_range;
    std::int64_t m_lOnDisk = 0;
    std::int64_t m_lAskedFirst = 0;
    bool m_bAdopted = false;
    wxFile m_file;
    WebRequest m_request;
};

}  // namespace KvDownloader
