#include "download/ResumeValidator.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/textfile.h>
#include <wx/wfstream.h>

#include "base/KvLogger.h"

namespace KvDownloader {

wxString ResumeValidator::PathFor(const wxString& savePath) {
    return savePath + ".resume";
}

wxString ResumeValidator::Load(const wxString& savePath) {
    wxLogNull quiet;
    wxFFile file(PathFor(savePath), "rb");
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8)) {
        return wxString();
    }
    return text.Trim().Trim(false);
}

void ResumeValidator::Save(const wxString& savePath, const WebResponse& response) {
    const wxString validator = FromResponse(response);
    if (validator.empty()) {
        Remove(savePath);
        return;
    }
    if (validator == Load(savePath)) {
        return;
    }
    // Written under a temporary name and renamed, so a crash never leaves half a validator.
    wxLogNull quiet;
    wxTempFileOutputStream out(PathFor(savePath));
    const wxScopedCharBuffer bytes = validator.utf8_str();
    if (!out.WriteAll(bytes.data(), bytes.length()) || !out.Commit()) {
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
