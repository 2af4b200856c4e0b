#pragma once

#include <string>

namespace KvDownloader {

// Server addresses and identity fixed at build time. Only a test build lets the environment
// (KV_API_BASE, KV_WEB_BASE, KV_TELEMETRY_BASE, KV_CA_FILE, KV_INSTALL_ROOT) point them
// elsewhere; a release build never takes its server addresses from outside.
class KvBuildSettings {
public:
    static std::string BuildType();
    static std::string AppType();
    static std::string VendorApiBase();
    static std::string VendorWebBase();
    static std::string TelemetryBase();
    static std::string PackagePublisher();
    // Extra CA bundle for TLS peers; always empty in a release build.
    static std::string CaFile();
    // Where programs are installed by default, with a trailing separator: the system's
    // folder, or in a test build KV_INSTALL_ROOT, so tests and the demo never touch it.
    static std::string InstallRoot();
    // The free space every drive claims to have, in MiB; -1 (ask the system) unless a test
    // build is given KV_FREE_DISK_MIB, so tests can see a full drive.
    static long long FreeDiskMiB();
    static bool IsTestBuild();
    // Connections a large package is fetched over when its server serves byte ranges; 1
    // keeps one stream.
    static int DownloadParts();
    // Whether web requests refuse plain http, redirects included: always in a release build;
    // in a test build only with KV_HTTPS_ONLY=1, so tests can see the refusal.
    static bool IsHttpsOnly();
    // Test builds only (KV_GUI_STALL_LOG): where the GUI thread's lateness is written, for
    // the stall benchmark; empty otherwise.
    static std::string GuiStallLog();
};

}  // namespace KvDownloader
