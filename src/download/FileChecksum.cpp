/*
 * Streams a file through the platform's MD5 and gives back the digest as hex text with the number
 * of bytes hashed. The outputs are written only on success, and every exit after Md5Begin() goes
 * through Md5End(), so no handle is left open.
 */
#include "download/FileChecksum.h"

#include <wx/file.h>
#include <wx/log.h>

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace KvDownloader {

namespace {

constexpr size_t kBlockBytes = 1 << 20;

}  // namespace

bool FileChecksum::Md5Hex(const wxString& path, wxString* digest, wxFileOffset* length,
                          const std::atomic<bool>* stop) {
    wxLogNull quiet;
    wxFile file;
    if (!file.Open(path, wxFile::read)) {
        return false;
    }
    Md5Handle md5 = Platform::Md5Begin();
    std::vector<unsigned char> block(kBlockBytes);
    wxFileOffset total = 0;
    for (;;) {
        // Tested before each block, so a stop waits for one block of 1 MiB at most.
        if (stop && *stop) {
            Platform::Md5End(md5, nullptr);
            return false;
        }
        const ssize_t got = file.Read(block.data(), block.size());
        if (got == wxInvalidOffset) {
            Platform::Md5End(md5, nullptr);
            return false;
        }
        if (got == 0) {
            break;
        }
        Platform::Md5Add(md5, block.data(), static_cast<size_t>(got));
        total += got;
    }
    std::string bytes;
    if (!Platform::Md5End(md5, &bytes)) {
        return false;
    }
    wxString hex;
    for (const char byte : bytes) {
        // The cast keeps a signed char from being sign-extended: byte 0xE3 gives "e3", not
        // "ffffffe3".
        hex += wxString::Format("%02x", static_cast<unsigned char>(byte));
    }
    *digest = hex;
    *length = total;
    return true;
}

}  // namespace KvDownloader
