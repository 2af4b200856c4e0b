/*
 * Maps error codes to fixed English texts with a single switch. The int overload in the header
 * casts and ends up here, so values that name no enumerator are expected input.
 */
#include "base/KvCommon.h"

namespace KvDownloader {

const char* GetErrorMessage(KvErrorCode code) {
    // There is no default case, so compilers that check enum switches can warn when a new code has
    // no text here.
    switch (code) {
        case NoError:
            return "No error";
        // This is the text of code 1 itself; a number outside the enum gets the different text
        // after the switch.
        case UnknownError:
            return "Unknown error";
        case GetUrlFailed:
            return "Failed to get download URL";
        case NetworkDisconnected:
            return "Network disconnected";
        case ServerUnavailable:
            return "Server unavailable (503)";
        case ConnectionTimeout:
            return "Connection timeout";
        case InvalidResponse:
            return "Invalid response";
        case AddressRefused:
            return "Address refused (https only)";
        case DownloadFailed:
            return "Download failed";
        case InvalidParameters:
            return "Invalid parameters (URL or path is empty)";
        case CreateRequestFailed:
            return "Failed to create download request";
        case OpenFileFailed:
            return "Failed to open file";
        case WriteFileFailed:
            return "Failed to write file";
        case NetworkTooSlow:
            return "Network speed too slow (timeout)";
        case Md5Mismatch:
            return "MD5 checksum mismatch";
        case InvalidRange:
            return "Invalid download range (HTTP 416)";
        case DownloadInterrupted:
            return "Download interrupted (HTTP 206)";
        case HttpError:
            return "HTTP error";
        // Kept apart from HttpError: 210 gives this text, 209 the general one.
        case ServerStatusError:
            return "Server error (status -1/0)";
        case InstallFailed:
            return "Installation failed";
        case InstallPathEmpty:
            return "Install path is empty";
        case InstallFileNotFound:
            return "Install file not found";
        case ExecuteInstallerFailed:
            return "Failed to execute installer";
        case PermissionDenied:
            return "Permission denied";
        case MountDmgFailed:
            return "Failed to mount DMG (macOS)";
        case CopyFilesFailed:
            return "Failed to copy files (macOS)";
        case BackupOldVersionFailed:
            return "Failed to backup old version (macOS)";
        case SystemError:
            return "System error";
    }
    // Reached by any value without a case. For example, 105 lies between InvalidResponse (104) and
    // AddressRefused (106), matches neither and ends here, so the result is never null.
    return "Unknown error code";
}

}  // namespace KvDownloader
