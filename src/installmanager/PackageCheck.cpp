/*
 * Judges the package's address first, and only when that passes asks the platform for a verdict
 * and a file lock, which is held until destruction.
 */
#include "installmanager/PackageCheck.h"

#include "base/KvBuildSettings.h"

namespace KvDownloader {

PackageCheck::PackageCheck(const wxString& packagePath, const wxString& downloadUrl) {
    if (!IsAddressAllowed(downloadUrl, KvBuildSettings::IsTestBuild())) {
        m_strReason = "package address is not HTTPS: " + downloadUrl;
        return;
    }
    PackageTrust trust =
        Platform::CheckPackage(packagePath.utf8_string(), KvBuildSettings::PackagePublisher());
    // Taken over before the verdict is looked at, so the destructor gives it back for a refused
    // package too.
    m_lock = trust.lock;
    m_bTrusted = trust.trusted;
    if (!m_bTrusted) {
        m_strReason = wxString::FromUTF8(trust.reason);
    }
}

PackageCheck::~PackageCheck() {
    Platform::ReleasePackage(m_lock);
}

bool PackageCheck::IsAddressAllowed(const wxString& downloadUrl, bool testBuild) {
    return testBuild || downloadUrl.Lower().StartsWith("https://");
}

}  // namespace KvDownloader
