// Checks certificate folders (each with ca.pem and server.pem) as the Windows program's
// libcurl does when it is given a CA file: the system's chain engine with that file as its
// only root (revocation aside; test certificates name no revocation list). Prints
// "<folder> <error mask>" for each, and ends with 1 when any chain has an error.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

PCCERT_CONTEXT LoadPem(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (pem.empty() || !CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr,
                                             &size, nullptr, nullptr)) {
        return nullptr;
    }
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                              nullptr)) {
        return nullptr;
    }
    return CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
}

// The chain's error mask (what curl refuses on), or -1 when it could not be built at all.
long long ChainErrors(PCCERT_CONTEXT ca, PCCERT_CONTEXT server) {
    HCERTSTORE roots =
        CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
    HCERTSTORE presented =
        CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
    PCCERT_CONTEXT leaf = nullptr;
    CertAddCertificateContextToStore(roots, ca, CERT_STORE_ADD_ALWAYS, nullptr);
    CertAddCertificateContextToStore(presented, server, CERT_STORE_ADD_ALWAYS, &leaf);
    CERT_CHAIN_ENGINE_CONFIG config = {};
    config.cbSize = sizeof(config);
    config.hExclusiveRoot = roots;
    HCERTCHAINENGINE engine = nullptr;
    long long errors = -1;
    if (leaf && CertCreateCertificateChainEngine(&config, &engine)) {
        CERT_CHAIN_PARA para = {};
        para.cbSize = sizeof(para);
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        if (CertGetCertificateChain(engine, leaf, nullptr, presented, &para, 0, nullptr, &chain)) {
            errors = chain->TrustStatus.dwErrorStatus & ~DWORD(CERT_TRUST_IS_NOT_TIME_NESTED);
            CertFreeCertificateChain(chain);
        }
        CertFreeCertificateChainEngine(engine);
    }
    if (leaf) {
        CertFreeCertificateContext(leaf);
    }
    CertCloseStore(presented, 0);
    CertCloseStore(roots, 0);
    return errors;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string folder = argv[i];
        PCCERT_CONTEXT ca = LoadPem(folder + "\\ca.pem");
        PCCERT_CONTEXT server = LoadPem(folder + "\\server.pem");
        const long long errors = ca && server ? ChainErrors(ca, server) : -1;
        std::printf("%s 0x%08llx\n", folder.c_str(), errors < 0 ? 0xffffffffLL : errors);
        status = errors == 0 ? status : 1;
        if (server) {
            CertFreeCertificateContext(server);
        }
        if (ca) {
            CertFreeCertificateContext(ca);
        }
    }
    return status;
}
