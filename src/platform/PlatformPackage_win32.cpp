// The check before a package is run with administrator rights: an Authenticode signature the
// system trusts, made by the publisher this build names. The file stays open without write or
// delete sharing from before the check until the launch has returned, so the file checked is
// the file started.
#include <windows.h>
// windows.h first: the crypto headers depend on it.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>
#include <utility>

#include "platform/Platform.h"
#include "platform/Win32Handles.h"
#include "platform/Win32Text.h"

namespace KvDownloader {

struct PlatformPackageLock {
    OwnedHandle file;
};

namespace {

std::string Hex(unsigned long value) {
    char buf[16];
    wsprintfA(buf, "0x%08lX", value);
    return buf;
}

// The first signer of a verified file, with its certificate; nulls when there is none.
struct Signer {
    CRYPT_PROVIDER_DATA* provider = nullptr;
    CRYPT_PROVIDER_SGNR* signer = nullptr;
    PCCERT_CONTEXT cert = nullptr;
};

Signer FirstSigner(HANDLE stateData) {
    Signer found;
    found.provider = WTHelperProvDataFromStateData(stateData);
    found.signer =
        found.provider ? WTHelperGetProvSignerFromChain(found.provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* cert =
        found.signer ? WTHelperGetProvCertFromChain(found.signer, 0) : nullptr;
    found.cert = cert ? cert->pCert : nullptr;
    return found;
}

// The display name of the certificate that signed the file, as the consent prompt shows it.
std::string SignerName(const Signer& signer) {
    if (!signer.cert) {
        return std::string();
    }
    wchar_t name[512];
    const DWORD n = CertGetNameStringW(signer.cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name,
                                       sizeof(name) / sizeof(name[0]));
    return n > 1 ? Narrow(std::wstring(name, n - 1)) : std::string();
}

// Empty when the signer's certificate chains to a root the system trusts; otherwise why not.
// WinVerifyTrust does not refuse every untrusted root (wine's accepts a self-signed signer), so
// the chain is built and checked here as well. Revocation is not asked for: the package check
// must not depend on reaching a revocation server.
std::string VerifySignerChain(const Signer& signer) {
    if (!signer.cert) {
        return "no signer certificate";
    }
    // The certificates the signature carries may hold the intermediates.
    HCERTSTORE carried = signer.provider->chStores > 0 ? signer.provider->pahStores[0] : nullptr;
    CERT_CHAIN_PARA chainPara = {};
    chainPara.cbSize = sizeof(chainPara);
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // At the time WinVerifyTrust judged the signature by (a time stamp's, else now); never
    // over the network.
    if (!CertGetCertificateChain(nullptr, signer.cert, &signer.signer->sftVerifyAsOf, carried,
                                 &chainPara, CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL, nullptr,
                                 &chain)) {
        return "certificate chain not built (" + Hex(GetLastError()) + ")";
    }
    CERT_CHAIN_POLICY_PARA policyPara = {};
    policyPara.cbSize = sizeof(policyPara);
    CERT_CHAIN_POLICY_STATUS policyStatus = {};
    policyStatus.cbSize = sizeof(policyStatus);
    const BOOL checked =
        CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, chain, &policyPara, &policyStatus);
    CertFreeCertificateChain(chain);
    if (!checked) {
        return "certificate chain not checked (" + Hex(GetLastError()) + ")";
    }
    return policyStatus.dwError == 0
               ? std::string()
               : "certificate chain not trusted (" + Hex(policyStatus.dwError) + ")";
}

// Empty when the file carries a trusted signature by the publisher; otherwise why not.
std::string VerifySignature(const std::wstring& path, HANDLE file, const std::string& publisher) {
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;

    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    const OwnedTrustState state(&data, TrustStateCloser(action));
    std::string problem;
    if (status != ERROR_SUCCESS) {
        problem = status == TRUST_E_NOSIGNATURE
                      ? "not signed"
                      : "signature not trusted (" + Hex(static_cast<unsigned long>(status)) + ")";
    } else {
        const Signer signer = FirstSigner(data.hWVTStateData);
        const std::string name = SignerName(signer);
        problem = name == publisher ? VerifySignerChain(signer)
                                    : "signed by \"" + name + "\", not by \"" + publisher + "\"";
    }
    return problem;
}

}  // namespace

PackageTrust Platform::CheckPackage(const std::string& path, const std::string& publisher) {
    PackageTrust trust;
    const std::wstring wide = Widen(path);
    OwnedHandle file =
        path.empty()
            ? OwnedHandle()
            : OwnValidHandle(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        trust.reason = path + ": cannot be opened (error " + std::to_string(GetLastError()) + ")";
        return trust;
    }
    const std::string problem = VerifySignature(wide, file.get(), publisher);
    if (!problem.empty()) {
        trust.reason = path + ": " + problem;
        return trust;
    }
    trust.trusted = true;
    trust.lock = new PlatformPackageLock{std::move(file)};
    return trust;
}

void Platform::ReleasePackage(PackageLock lock) {
    delete lock;
}

}  // namespace KvDownloader
