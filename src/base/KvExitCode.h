#pragma once

namespace KvDownloader {

// The program's exit codes. Administrators' scripts test for them, so a value never changes
// its meaning; new ones are added at the end.
enum KvExitCode : int {
    kExitInstalled = 0,
    kExitCancelled = 1,
    kExitBadCommandLine = 2,
    kExitProductRunning = 3,
    kExitInstallerRunning = 4,
    kExitDiskSpace = 5,
    kExitFolderNotWritable = 6,
    kExitNoPackageAddress = 7,
    kExitDownloadFailed = 8,
    kExitVerificationFailed = 9,
    kExitPackageFailed = 10,
    kExitElevationDeclined = 11,
};

// The exit code for a failed download's or installation's KvErrorCode.
KvExitCode ExitCodeForDownloadFailure(int errorCode);
KvExitCode ExitCodeForInstallFailure(int errorCode);

}  // namespace KvDownloader
