/*
 * Supplies settings fixed at compile time, some of which a test build can override through
 * environment variables. Overridable values go through Setting, which reads the environment again
 * on each call.
 */
#include "base/KvBuildSettings.h"

#include <cstdlib>

#include "KvBuildConfig.h"
#include "platform/Platform.h"

namespace KvDownloader {

namespace {

// A release build must not even carry the names: CI looks for them in the binary.
#if KV_TEST_BUILD
#define KV_TEST_ENV(name) name
#else
// With a null name, Setting skips getenv and returns the built-in value.
#define KV_TEST_ENV(name) nullptr
#endif

// A variable that is set but empty counts as unset, so it cannot blank out a built-in value.
std::string Setting(const char* builtIn, const char* envName) {
    const char* env = envName ? std::getenv(envName) : nullptr;
    return env && *env ? env : builtIn;
}

}  // namespace

std::string KvBuildSettings::BuildType() {
    return KV_BUILD_TYPE;
}
std::string KvBuildSettings::AppType() {
    return KV_APP_TYPE;
}
std::string KvBuildSettings::VendorApiBase() {
    return Setting(KV_VENDOR_API_BASE, KV_TEST_ENV("KV_API_BASE"));
}
std::string KvBuildSettings::VendorWebBase() {
    return Setting(KV_VENDOR_WEB_BASE, KV_TEST_ENV("KV_WEB_BASE"));
}
std::string KvBuildSettings::TelemetryBase() {
    return Setting(KV_TELEMETRY_BASE, KV_TEST_ENV("KV_TELEMETRY_BASE"));
}
std::string KvBuildSettings::PackagePublisher() {
    return KV_PACKAGE_PUBLISHER;
}
std::string KvBuildSettings::CaFile() {
    return Setting("", KV_TEST_ENV("KV_CA_FILE"));
}
std::string KvBuildSettings::InstallRoot() {
    std::string root = Setting("", KV_TEST_ENV("KV_INSTALL_ROOT"));
    if (root.empty()) {
        return Platform::ProgramFilesRoot();
    }
    // Callers can append a folder name directly: "/tmp/kv" becomes "/tmp/kv/", and a root that
    // already ends in the separator is unchanged.
    if (root.back() != Platform::PathSeparator()) {
        root += Platform::PathSeparator();
    }
    return root;
}
long long KvBuildSettings::FreeDiskMiB() {
    const std::string text = Setting("", KV_TEST_ENV("KV_FREE_DISK_MIB"));
    // Text with no leading number reads as 0, which means a full drive, not -1.
    return text.empty() ? -1 : std::atoll(text.c_str());
}
bool KvBuildSettings::IsTestBuild() {
    return KV_TEST_BUILD != 0;
}

int KvBuildSettings::DownloadParts() {
    return KV_DOWNLOAD_PARTS;
}

bool KvBuildSettings::IsHttpsOnly() {
    // In a test build only the exact text "1" turns this on; "true" or "yes" leaves plain http
    // allowed.
    return !IsTestBuild() || Setting("", KV_TEST_ENV("KV_HTTPS_ONLY")) == "1";
}

std::string KvBuildSettings::GuiStallLog() {
    return Setting("", KV_TEST_ENV("KV_GUI_STALL_LOG"));
}

}  // namespace KvDownloader
