#include "base/KvExitCode.h"

#include "base/KvCommon.h"

namespace KvDownloader {

KvExitCode ExitCodeForDownloadFailure(int errorCode) {
    return errorCode == Md5Mismatch ? kExitVerificationFailed : kExitDownloadFailed;
}

KvExitCode ExitCodeForInstallFailure(int errorCode) {
    switch (errorCode) {
        // The only refusal before launch: the package is not the publisher's.
        case ExecuteInstallerFailed:
            return kExitVerificationFailed;
        case PermissionDenied:
            return kExitElevationDeclined;
        default:
            return kExitPackageFailed;
    }
}

}  // namespace KvDownloader
