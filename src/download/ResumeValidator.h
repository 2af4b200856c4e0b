#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "download/DownloadPart.h"

#include "net/WebResponse.h"

namespace KvDownloader {

// What a partial file is: the address it came from and the validator of that answer (a strong
// ETag, else Last-Modified), kept in a record beside it. Only a partial file whose record
// names this file and this address is continued; the validator, sent back as If-Range, makes
// the server answer with the whole body when the package has changed, so two versions are
// never spliced.
class ResumeValidator {
public:
    // A fixed short name in the file's folder: it fits wherever the file's own name does.
    static wxString PathFor(const wxString& savePath);
    // True when the record belongs to this file and address; validator receives its
    // validator, which is empty when the server gave none.
    static bool Load(const wxString& savePath, const wxString& url, wxString* validator);
    // Records the answer a partial file now comes from.
    static void Save(const wxString& savePath, const wxString& url, const WebResponse& response);
    static void Remove(const wxString& savePath);
    // A package fetched in parts: the record also names the whole size and each part's file
    // (the save path with "_INDEX") and range.
    static void SaveParts(const wxString& savePath, const wxString& url, const wxString& validator,
                          std::int64_t total, const std::vector<DownloadPart::Range>& ranges);
    // True when the record belongs to this file and address and describes parts that cover
    // the whole file in order.
    static bool LoadParts(const wxString& savePath, const wxString& url, wxString* validator,
                          std::int64_t* total, std::vector<DownloadPart::Range>* ranges);
    static wxString PartPath(const wxString& savePath, int index);
    // Weak entity tags may not be used with If-Range; Last-Modified stands in for them.
    static wxString FromResponse(const WebResponse& response);
};

}  // namespace KvDownloader
