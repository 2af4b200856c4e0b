#pragma once

// The vocabulary every subsystem shares: error codes with their texts and the words that
// telemetry reports and the pages compare. The spellings are an external interface.

namespace KvDownloader {

// Any int may be cast to it (telemetry and events carry codes as ints).
enum KvErrorCode : int {
    NoError = 0,
    UnknownError = 1,

    GetUrlFailed = 100,
    NetworkDisconnected = 101,
    ServerUnavailable = 102,
    ConnectionTimeout = 103,
    InvalidResponse = 104,
    // A refusal no retry can change (plain http where only https is allowed). 105 stays
    // unused: it has always been an unknown code.
    AddressRefused = 106,

    DownloadFailed = 200,
    InvalidParameters = 201,
    CreateRequestFailed = 202,
    OpenFileFailed = 203,
    WriteFileFailed = 204,
    NetworkTooSlow = 205,
    Md5Mismatch = 206,
    InvalidRange = 207,
    DownloadInterrupted = 208,
    HttpError = 209,
    ServerStatusError = 210,

    InstallFailed = 300,
    InstallPathEmpty = 301,
    InstallFileNotFound = 302,
    ExecuteInstallerFailed = 303,
    PermissionDenied = 304,
    MountDmgFailed = 305,
    CopyFilesFailed = 306,
    BackupOldVersionFailed = 307,
    SystemError = 308,
};

// Text of a code; "Unknown error code" for anything outside the table. Never freed.
const char* GetErrorMessage(KvErrorCode code);
inline const char* GetErrorMessage(int code) {
    return GetErrorMessage(static_cast<KvErrorCode>(code));
}

// Failure words.
inline constexpr char kFailRequest[] = "requestFail";
inline constexpr char kFailRetry[] = "retryFail";
inline constexpr char kFailDownload[] = "downloadFail";
inline constexpr char kFailTimeout[] = "timeout";
inline constexpr char kFailExit[] = "exit";
inline constexpr char kFailSaveFile[] = "saveFileFail";
inline constexpr char kFailGetUrl[] = "getUrlFail";
inline constexpr char kFailSuccess[] = "success";

// Install results.
inline constexpr char kInstallResultExit[] = "exit";
inline constexpr char kInstallResultFail[] = "installFail";
inline constexpr char kInstallResultSuccess[] = "success";

// Install states, as the page-leave event reports them.
inline constexpr char kStateIdle[] = "idle";
inline constexpr char kStateDownloading[] = "downloading";
inline constexpr char kStateInstalling[] = "installing";
inline constexpr char kStateCompleted[] = "completed";

// Page names, as telemetry knows the current page.
inline constexpr char kPageAgreement[] = "agreement_page";
inline constexpr char kPageWelcome[] = "welcome_page";
inline constexpr char kPageInstall[] = "install_page";

}  // namespace KvDownloader
