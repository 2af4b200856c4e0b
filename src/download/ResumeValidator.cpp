/*
 * Keeps a small text record beside a partial download, so that a later run can tell whether the
 * bytes belong to the same file name and address. Save() writes three lines (file name, address,
 * validator); SaveParts() adds the total size and one line for each part. Load() and LoadParts()
 * both go through ReadRecord(), which turns down a record for another name or address. When a
 * write fails the old record is removed, since it could describe bytes from an earlier answer.
 */
#include "download/ResumeValidator.h"

#include <wx/arrstr.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "base/KvLogger.h"

namespace KvDownloader {

namespace {

// A record holds a file name, an address and a validator; anything longer is not ours.
constexpr wxFileOffset kMaxRecordBytes = 64 * 1024;

wxString RecordText(const wxString& savePath, const wxString& url, const wxString& validator) {
    return wxFileName(savePath).GetFullName() + "\n" + url + "\n" + validator + "\n";
}

// Written under a temporary name and renamed, so a crash never leaves half a record.
bool WriteRecord(const wxString& recordPath, const wxString& text) {
    wxLogNull quiet;
    wxTempFileOutputStream out(recordPath);
    const std::string bytes = text.utf8_string();
    // Without Commit() the temporary file is dropped and an existing record stays as it was, which
    // is why the callers remove it on failure.
    return out.WriteAll(bytes.data(), bytes.size()) && out.Commit();
}

bool ReadRecord(const wxString& savePath, const wxString& url, wxArrayString* lines) {
    wxLogNull quiet;
    wxFFile file(ResumeValidator::PathFor(savePath), "rb");
    wxString text;
    // The length is checked first, so an oversized file is not read into memory.
    if (!file.IsOpened() || file.Length() > kMaxRecordBytes || !file.ReadAll(&text, wxConvUTF8)) {
        return false;
    }
    *lines = wxSplit(text, '\n', '\0');
    // All downloads in a folder share one record path, so the stored name shows which of them the
    // record is for. The split above uses no escape character, which leaves backslashes in a line
    // as they are.
    return lines->size() >= 3 && (*lines)[0] == wxFileName(savePath).GetFullName() &&
           (*lines)[1] == url;
}

bool ParseNumber(const wxString& text, std::int64_t* value) {
    long long number = 0;
    // IsNumber() also passes an empty string and a leading minus, hence the other tests;
    // ToLongLong() fails on a value too large for it.
    if (text.empty() || !text.IsNumber() || !text.ToLongLong(&number) || number < 0) {
        return false;
    }
    *value = number;
    return true;
}

}  // namespace

wxString ResumeValidator::PartPath(const wxString& savePath, int index) {
    return wxString::Format("%s_%d", savePath, index);
}

void ResumeValidator::SaveParts(const wxString& savePath, const wxString& url,
                                const wxString& validator, std::int64_t total,
                                const std::vector<DownloadPart::Range>& ranges) {
    wxString text = RecordText(savePath, url, validator) +
                    wxString::Format("parts %lld\n", static_cast<long long>(total));
    for (size_t i = 0; i < ranges.size(); ++i) {
        text += wxString::Format(
            "%s %lld-%lld\n", wxFileName(PartPath(savePath, static_cast<int>(i))).GetFullName(),
            static_cast<long long>(ranges[i].first), static_cast<long long>(ranges[i].last));
    }
    if (!WriteRecord(PathFor(savePath), text)) {
        KV_LOG_ERROR("Failed to keep the resume validator %s", PathFor(savePath));
        Remove(savePath);
    }
}

bool ResumeValidator::LoadParts(const wxString& savePath, const wxString& url, wxString* validator,
                                std::int64_t* total, std::vector<DownloadPart::Range>* ranges) {
    wxArrayString lines;
    wxString count;
    // total is already written here and ranges may be partly filled below, so the outputs count
    // only when the result is true.
    if (!ReadRecord(savePath, url, &lines) || lines.size() < 4 ||
        !lines[3].StartsWith("parts ", &count) || !ParseNumber(count, total)) {
        return false;
    }
    ranges->clear();
    std::int64_t next = 0;
    for (size_t i = 4; i < lines.size() && !lines[i].empty(); ++i) {
        const int index = static_cast<int>(i - 4);
        wxString span;
        DownloadPart::Range range;
        // Parts must be numbered from 0 and join without gap or overlap, both ends included. For a
        // total of 100, "0-49" sets next to 50, "50-99" sets it to 100, and the final test finds
        // next equal to total.
        if (!lines[i].StartsWith(wxFileName(PartPath(savePath, index)).GetFullName() + " ",
                                 &span) ||
            !ParseNumber(span.BeforeFirst('-'), &range.first) ||
            !ParseNumber(span.AfterFirst('-'), &range.last) || range.first != next ||
            range.last < range.first) {
            return false;
        }
        next = range.last + 1;
        ranges->push_back(range);
    }
    *validator = lines[2];
    return ranges->size() >= 2 && next == *total;
}

wxString ResumeValidator::PathFor(const wxString& savePath) {
    return wxFileName(savePath).GetPathWithSep() + "download.resume";
}

bool ResumeValidator::Load(const wxString& savePath, const wxString& url, wxString* validator) {
    wxArrayString lines;
    if (!ReadRecord(savePath, url, &lines)) {
        return false;
    }
    *validator = lines[2];
    return true;
}

void ResumeValidator::Save(const wxString& savePath, const wxString& url,
                           const WebResponse& response) {
    const wxString validator = FromResponse(response);
    wxString kept;
    if (Load(savePath, url, &kept) && kept == validator) {
        return;
    }
    if (!WriteRecord(PathFor(savePath), RecordText(savePath, url, validator))) {
        KV_LOG_ERROR("Failed to keep the resume validator %s", PathFor(savePath));
        Remove(savePath);
    }
}

void ResumeValidator::Remove(const wxString& savePath) {
    const wxString path = PathFor(savePath);
    if (wxFileExists(path)) {
        wxLogNull quiet;
        wxRemoveFile(path);
    }
}

wxString ResumeValidator::FromResponse(const WebResponse& response) {
    // Headers of an answer that is not OK are ignored: the ETag of an error page would not
    // describe the package.
    if (!response.IsOk()) {
        return wxString();
    }
    const wxString etag = response.GetHeader("ETag");
    if (!etag.empty() && !etag.StartsWith("W/")) {
        return etag;
    }
    return response.GetHeader("Last-Modified");
}

}  // namespace KvDownloader
