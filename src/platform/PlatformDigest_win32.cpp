// MD5 through CNG, so the Windows program carries no cryptography library of its own.
#include <windows.h>
// windows.h first: bcrypt.h depends on it.
#include <bcrypt.h>

#include "platform/Platform.h"

namespace KvDownloader {

struct PlatformMd5 {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;
};

namespace {

constexpr ULONG kMd5Bytes = 16;

bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

void Free(PlatformMd5* md5) {
    if (md5->hash) {
        BCryptDestroyHash(md5->hash);
    }
    if (md5->algorithm) {
        BCryptCloseAlgorithmProvider(md5->algorithm, 0);
    }
    delete md5;
}

}  // namespace

Md5Handle Platform::Md5Begin() {
    PlatformMd5* md5 = new PlatformMd5;
    // Without an object buffer CNG keeps the hash state itself (Windows 7 and later).
    if (!Succeeded(
            BCryptOpenAlgorithmProvider(&md5->algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0)) ||
        !Succeeded(BCryptCreateHash(md5->algorithm, &md5->hash, nullptr, 0, nullptr, 0, 0))) {
        Free(md5);
        return nullptr;
    }
    return md5;
}

bool Platform::Md5Add(Md5Handle md5, const void* data, std::size_t size) {
    if (!md5 || md5->failed) {
        return false;
    }
    // BCryptHashData takes at most a ULONG at a time.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (size > 0 && !md5->failed) {
        const ULONG part = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        md5->failed = !Succeeded(BCryptHashData(md5->hash, const_cast<PUCHAR>(bytes), part, 0));
        bytes += part;
        size -= part;
    }
    return !md5->failed;
}

bool Platform::Md5End(Md5Handle md5, std::string* digest) {
    if (!md5) {
        return false;
    }
    unsigned char bytes[kMd5Bytes];
    const bool ok = !md5->failed && Succeeded(BCryptFinishHash(md5->hash, bytes, kMd5Bytes, 0));
    Free(md5);
    if (ok && digest) {
        digest->assign(reinterpret_cast<const char*>(bytes), kMd5Bytes);
    }
    return ok;
}

}  // namespace KvDownloader
