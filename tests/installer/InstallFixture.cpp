/*
 * Sets up an installation that tests can run for real with the demo package, and reads back what
 * it left behind. SetUp writes the download address and the target folder into the shared
 * ConfigManager, copies the package to the resulting download path and steers the package through
 * environment variables. Install events arrive in m_events while PumpUntil runs the event loop;
 * the log and argument readers look at the traces afterwards.
 */
#include "installer/InstallFixture.h"

#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "base/KvTimings.h"
#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "installmanager/Installer.h"
#include "trackReport/TrackReportManager.h"

namespace KvTest {

namespace {

using KvDownloader::ConfigManager;

// Reaches the store's members that only the server answers set.
struct ConfigAccess : ConfigManager {
    // Naming the inherited member through the derived struct passes the access check, yet the
    // pointer has the base class's type, so it works on the real singleton without a ConfigAccess
    // object.
    static constexpr wxString ConfigManager::*kUrl = &ConfigAccess::m_strDownloadURL;
    static constexpr wxString ConfigManager::*kSourceSid = &ConfigAccess::m_strSourceSid;
};

// Reaches telemetry's once-per-run mark, so every test starts a run of its own.
struct TelemetryAccess : KvDownloader::TrackReportManager {
    static constexpr bool TrackReportManager::*kInstallSent =
        &TelemetryAccess::m_bInstallCompletedSent;
};

const char kPackageUrl[] = "https://cdn.pilvo.example/win/PilvoSetup_2.1.0_x64.exe";

}  // namespace

InstallEventLog::InstallEventLog() {
    Bind(KvDownloader::EVT_INSTALL_PROGRESS,
         [this](wxCommandEvent& e) { progress.push_back(e.GetInt()); });
    Bind(KvDownloader::EVT_INSTALL_SUCCESS, [this](wxCommandEvent&) { ++successes; });
    Bind(KvDownloader::EVT_INSTALL_FAIL,
         [this](wxCommandEvent& e) { failures.push_back(e.GetInt()); });
}

void InstallFixture::SetUp() {
    KvDownloader::KvTimings::SetScale(0.01);
    NewRun();
    ConfigManager* config = ConfigManager::GetInstance();
    config->*ConfigAccess::kUrl = kPackageUrl;
    config->*ConfigAccess::kSourceSid = "S";
    config->InitDownloadPath();
    m_package = config->GetDownloadPath().utf8_string();
    // A fatal failure here makes GoogleTest skip the test body, and no file is touched with an
    // empty path.
    ASSERT_FALSE(m_package.empty());
    // A package an earlier test left running cannot be overwritten, only replaced.
    std::filesystem::remove(m_package);
    // copy_file throws when the target exists, while remove accepts a missing file.
    std::filesystem::copy_file(std::string(KV_DEMO_DIR) + "/PilvoSetup_2.1.0_x64.exe", m_package);

    // A blank in the folder, as in the default Windows folder, must survive both launches.
    m_folder = m_root / "Program Files/Pilvo/";
    m_trace = m_folder + "pilvo-started.txt";
    config->SetInstallPath(wxString::FromUTF8(m_folder));
    // A short default; tests that need a longer run set it again before they start the package.
    wxSetEnv("KV_DEMO_INSTALL_MS", "300");
}

void InstallFixture::TearDown() {
    // The environment belongs to the whole process, so a value left here would steer the package
    // in later tests.
    wxUnsetEnv("KV_DEMO_INSTALL_MS");
    wxUnsetEnv("KV_DEMO_EXIT_CODE");
    wxUnsetEnv("KV_DEMO_HANG");
}

void InstallFixture::NewRun() {
    KvDownloader::TrackReportManager::GetInstance()->*TelemetryAccess::kInstallSent = false;
}

bool InstallFixture::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is asked before the clock, so one that already holds gives true even with a
    // timeout of 0.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        PumpEvents(5);
    }
    return done();
}

std::string InstallFixture::NewLog() const {
    return m_log.Text();
}

int InstallFixture::CountInLog(const std::string& needle) const {
    const std::string log = NewLog();
    int count = 0;
    // Moving on by one character counts overlapping matches too: "aa" is in "aaa" twice.
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

std::vector<std::string> InstallFixture::PackageArguments() const {
    std::istringstream in(TempFolder::ReadFile(m_folder + "install.log"));
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find("]=");
        if (line.rfind("arg[", 0) == 0 && eq != std::string::npos) {
            // Only the first "]=" splits the line, so "arg[1]=/CUSTOM_INSTALL_DIR=/x" gives
            // "/CUSTOM_INSTALL_DIR=/x" with its own equals sign.
            args.push_back(line.substr(eq + 2));
        }
    }
    return args;
}

}  // namespace KvTest
