#pragma once

#include <wx/string.h>

#include "platform/Platform.h"

namespace KvDownloader {

// Decides whether a downloaded package may be started with administrator rights: its address
// must be HTTPS (test builds may use plain HTTP), and the platform must vouch for the file
// (on Windows an Authenticode signature by the publisher named at build time). While the
// object lives the file stays locked against writers, so the file checked is the file run.
class PackageCheck {
public:
    PackageCheck(const wxString& packagePath, const wxString& downloadUrl);
    ~PackageCheck();
    PackageCheck(const PackageCheck&) = delete;
    PackageCheck& operator=(const PackageCheck&) = delete;

    bool IsTrusted() const { return m_bTrusted; }
    // Why the package was refused; empty when trusted.
    const wxString& GetReason() const { return m_strReason; }

    static bool IsAddressAllowed(const wxString& downloadUrl, bool testBuild);

private:
    bool m_bTrusted = false;
    wxString m_strReason;
    PackageLock m_lock = nullptr;
};

}  // namespace KvDownloader
