#include "download/FileChecksum.h"

#include <openssl/evp.h>
#include <wx/file.h>
#include <wx/log.h>

#include <memory>
#include <vector>

namespace KvDownloader {

namespace {

constexpr size_t kBlockBytes = 1 << 20;

struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool FileChecksum::Md5Hex(const wxString& path, wxString* digest, wxFileOffset* length) {
    wxLogNull quiet;
    wxFile file;
    if (!file.Open(path, wxFile::read)) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        return false;
    }
    std::vector<unsigned char> block(kBlockBytes);
    wxFileOffset total = 0;
    for (;;) {
        const ssize_t got = file.Read(block.data(), block.size());
        if (got == wxInvalidOffset) {
            return false;
        }
        if (got == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(got)) != 1) {
            return false;
        }
        total += got;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    if (EVP_DigestFinal_ex(context.get(), md, &mdLength) != 1) {
        return false;
    }
    wxString hex;
    for (unsigned int i = 0; i < mdLength; ++i) {
        hex += wxString::Format("%02x", md[i]);
    }
    *digest = hex;
    *length = total;
    return true;
}

}  // namespace KvDownloader
