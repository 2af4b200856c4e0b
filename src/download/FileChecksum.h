#pragma once

#include <wx/filefn.h>
#include <wx/string.h>

#include <atomic>

namespace KvDownloader {

// Digests of whole files, read in bounded blocks so a package of any size costs little memory.
class FileChecksum {
public:
    // MD5 as 32 lowercase hexadecimal digits, and the file's length. False when the file cannot
    // be read to its end, or when stop was set before it was.
    static bool Md5Hex(const wxString& path, wxString* digest, wxFileOffset* length,
                       const std::atomic<bool>* stop = nullptr);
};

}  // namespace KvDownloader
