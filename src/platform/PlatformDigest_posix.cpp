/*
 * Computes an MD5 digest piece by piece through OpenSSL's EVP interface: Md5Begin hands out a
 * heap-allocated handle, Md5Add feeds it, and Md5End frees it whether or not hashing succeeded, so
 * the handle must not be used afterwards.
 */
#include <openssl/evp.h>

#include "platform/Platform.h"

namespace KvDownloader {

struct PlatformMd5 {
    EVP_MD_CTX* context = nullptr;
    bool failed = false;
};

Md5Handle Platform::Md5Begin() {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context) {
        return nullptr;
    }
    if (EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        return nullptr;
    }
    return new PlatformMd5{context};
}

bool Platform::Md5Add(Md5Handle md5, const void* data, std::size_t size) {
    if (!md5 || md5->failed) {
        return false;
    }
    // A failed update sticks: later adds return false without hashing, and Md5End then writes no
    // digest.
    md5->failed = EVP_DigestUpdate(md5->context, data, size) != 1;
    return !md5->failed;
}

bool Platform::Md5End(Md5Handle md5, std::string* digest) {
    if (!md5) {
        return false;
    }
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = !md5->failed && EVP_DigestFinal_ex(md5->context, bytes, &length) == 1;
    EVP_MD_CTX_free(md5->context);
    delete md5;
    if (ok && digest) {
        digest->assign(reinterpret_cast<const char*>(bytes), length);
    }
    return ok;
}

}  // namespace KvDownloader
