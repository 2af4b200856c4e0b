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

}  // namespace

wxString ResumeValidator::PathFor(const wxString& savePath) {
    return wxFileName(savePath).GetPathWithSep() + "download.resume";
}

bool ResumeValidator::Load(const wxString& savePath, const wxString& url, wxString* validator) {
    wxLogNull quiet;
    wxFFile file(PathFor(savePath), "rb");
    wxString text;
    if (!file.IsOpened() || file.Length() > kMaxRecordBytes || !file.ReadAll(&text, wxConvUTF8)) {
        return false;
    }
    const wxArrayString lines = wxSplit(text, '\n', '\0');
    if (lines.size() < 3 || lines[0] != wxFileName(savePath).GetFullName() || lines[1] != url) {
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
    // Written under a temporary name and renamed, so a crash never leaves half a record.
    wxLogNull quiet;
    wxTempFileOutputStream out(PathFor(savePath));
    const std::string bytes = RecordText(savePath, url, validator).utf8_string();
    if (!out.WriteAll(bytes.data(), bytes.size()) || !out.Commit()) {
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
