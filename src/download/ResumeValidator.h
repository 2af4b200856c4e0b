#pragma once

#include <wx/string.h>

#include "net/WebResponse.h"

namespace KvDownloader {

// The validator of the answer a partial file came from (a strong ETag, else Last-Modified),
// kept in a small file beside the partial file. Sent back as If-Range, it makes the server
// answer with the whole body when the package has changed, so two versions are never spliced.
class ResumeValidator {
public:
    static wxString PathFor(const wxString& savePath);
    // Empty when none is kept.
    static wxString Load(const wxString& savePath);
    // Keeps the response's validator, or removes the kept one when the response has none.
    static void Save(const wxString& savePath, const WebResponse& response);
    static void Remove(const wxString& savePath);
    // Weak entity tags may not be used with If-Range; Last-Modified stands in for them.
    static wxString FromResponse(const WebResponse& response);
};

}  // namespace KvDownloader
