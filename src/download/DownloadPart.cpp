/*
 * Keeps one byte range of a download in step with its file: the length found on disk decides which
 * bytes the next request asks for. Open must come before Begin, because it sets the count that
 * Begin adds to the start of the range. The owner receives the request's events and passes the
 * data to Write, which moves the count on. The static helpers divide a file into ranges and check
 * that an answer carries the range asked for.
 */
#include "download/DownloadPart.h"

#include <wx/log.h>

#include <string>

#include "filemanager/FileManager.h"
#include "platform/Platform.h"

namespace KvDownloader {

namespace {

// Digits only, no sign, no overflow.
bool ParseCount(const std::string& text, long long* value) {
    // Eighteen digits stay below the largest long long, so stoll cannot throw here.
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *value = std::stoll(text);
    return true;
}

}  // namespace

DownloadPart::DownloadPart(int index, const wxString& path, Range range)
    : m_index(index), m_strPath(path), m_range(range) {}

DownloadPart::~DownloadPart() {
    Cancel();
    Close();
}

std::vector<DownloadPart::Range> DownloadPart::Split(std::int64_t total, int count) {
    std::vector<Range> ranges;
    if (total < 1 || count < 1) {
        return ranges;
    }
    const std::int64_t span = total / count;
    for (int i = 0; i < count; ++i) {
        const std::int64_t first = span * i;
        // For 10 bytes in 4 ranges the span is 2, giving 0-1, 2-3, 4-5 and 6-9.
        const std::int64_t last = i + 1 == count ? total - 1 : first + span - 1;
        // With fewer bytes than ranges the span is 0 and the early ranges are empty, so 3 bytes in
        // 8 ranges yield the single range 0-2.
        if (last >= first) {
            ranges.push_back({first, last});
        }
    }
    return ranges;
}

// For "bytes 0-499/1234" this gives 0, 499 and 1234. Letter case and outer spaces do not matter.
// On false, *range may be partly filled and must not be used.
bool DownloadPart::ParseContentRange(const wxString& header, ContentRange* range) {
    wxString rest;
    if (!header.Lower().Trim(false).StartsWith("bytes ", &rest)) {
        return false;
    }
    const std::string text = rest.Trim(false).Trim(true).utf8_string();
    const size_t dash = text.find('-');
    const size_t slash = text.find('/');
    return dash != std::string::npos && slash != std::string::npos && dash < slash &&
           ParseCount(text.substr(0, dash), &range->first) &&
           ParseCount(text.substr(dash + 1, slash - dash - 1), &range->last) &&
           ParseCount(text.substr(slash + 1), &range->total) && range->first <= range->last &&
           range->last < range->total;
}

bool DownloadPart::AnswerFits(int status, const wxString& contentRange, std::int64_t first,
                              std::int64_t last, std::int64_t total) {
    ContentRange range;
    return status == 206 && ParseContentRange(contentRange, &range) && range.first == first &&
           range.last == last && range.total == total;
}

bool DownloadPart::Open(bool truncate, unsigned long* error) {
    Close();
    const std::string path = m_strPath.utf8_string();
    int fd = truncate ? Platform::CreateTruncate(path, error) : Platform::OpenAppend(path, error);
    if (fd < 0) {
        return false;
    }
    m_file.Attach(fd);
    wxLogNull quiet;
    const wxFileOffset length = m_file.Length();
    // A failed length query is negative and is treated like an overlong file. A file exactly as
    // long as its range is kept and makes the part whole.
    if (length >= 0 && length <= Span()) {
        m_lOnDisk = length;
        return true;
    }
    // Bytes we cannot account for: the range starts over.
    m_file.Close();
    fd = Platform::CreateTruncate(path, error);
    if (fd < 0) {
        return false;
    }
    m_file.Attach(fd);
    m_lOnDisk = 0;
    return true;
}

bool DownloadPart::Begin(WebSession& session, wxEvtHandler* sink, const wxString& url,
                         const wxString& validator) {
    Cancel();
    m_bAdopted = false;
    m_request = session.CreateRequest(sink, url, wxID_ANY);
    if (!m_request.IsOk()) {
        return false;
    }
    m_request.SetStorage(WebRequest::Storage_None);
    // A range 1000-1999 with 300 bytes on disk asks for bytes=1300-1999. The start is remembered
    // because m_lOnDisk moves on while the answer is still to be checked against it.
    m_lAskedFirst = m_range.first + m_lOnDisk;
    m_request.SetHeader("Range",
                        wxString::Format("bytes=%lld-%lld", static_cast<long long>(m_lAskedFirst),
                                         static_cast<long long>(m_range.last)));
    if (!validator.empty()) {
        // If the file on the server has changed, If-Range makes it answer 200 with the whole body,
        // which AnswerFits refuses.
        m_request.SetHeader("If-Range", validator);
    }
    m_request.Start();
    return true;
}

// A closed file gives 0 written with error 0. After a short write the bytes that did get in are
// still counted.
size_t DownloadPart::Write(const void* data, size_t size, int* error) {
    if (!m_file.IsOpened()) {
        *error = 0;
        return 0;
    }
    wxLogNull quiet;
    const size_t written = m_file.Write(data, size);
    *error = m_file.GetLastError();
    m_lOnDisk += static_cast<std::int64_t>(written);
    return written;
}

void DownloadPart::Close() {
    if (m_file.IsOpened()) {
        m_file.Close();
    }
}

void DownloadPart::Cancel() {
    if (m_request.IsOk()) {
        m_request.Cancel();
    }
    // With an empty request Owns is false, so events of the cancelled one that are still queued no
    // longer reach this part.
    m_request = WebRequest();
}

void DownloadPart::Remove() {
    Cancel();
    Close();
    FileManager::GetInstance()->RemoveFile(m_strPath);
}

}  // namespace KvDownloader
