// MD5 through CNG, so the Windows program carries no cryptography library of its own.
#include <windows.h>
// windows.h first: bcrypt.h depends on it.
#include <bcrypt.h>

#include <memory>

#include "platform/Platform.h"
#include "platform/Win32Handles.h"

namespace KvDownloader {

struct PlatformMd5 {
    // In this order so that the hash goes before the provider it was made by.
    OwnedAlgorithm algorithm;
    OwnedHash hash;
    bool failed = false;
};

namespace {

constexpr ULONG kMd5Bytes = 16;

bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

Md5Handle Platform::Md5Begin() {
    std::unique_ptr<PlatformMd5> md5(new PlatformMd5);
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!Succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
        return nullptr;
    }
    md5->algorithm.reset(algorithm);
    // Without an object buffer CNG keeps the hash state itself (Windows 7 and later).
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
        return nullptr;
    }
    md5->hash.reset(hash);
    return md5.release();
}

bool Platform::Md5Add(Md5Handle md5, const void* data, std::size_t size) {
    if (!md5 || md5->failed) {
        return false;
    }
    // BCryptHashData takes at most a ULONG at a time.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (size > 0 && !md5->failed) {
        const ULONG part = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        md5->failed =
            !Succeeded(BCryptHashData(md5->hash.get(), const_cast<PUCHAR>(bytes), part, 0));
        bytes += part;
        size -= part;
    }
    return !md5->failed;
}

bool Platform::Md5End(Md5Handle md5, std::string* digest) {
    if (!md5) {
        return false;
    }
    const std::unique_ptr<PlatformMd5> owned(md5);
    unsigned char bytes[kMd5Bytes];
    const bool ok =
        !md5->failed && Succeeded(BCryptFinishHash(md5->hash.get(), bytes, kMd5Bytes, 0));
    if (ok && digest) {
        digest->assign(reinterpret_cast<const char*>(bytes), kMd5Bytes);
    }
    return ok;
}

}  // namespace KvDownloader
