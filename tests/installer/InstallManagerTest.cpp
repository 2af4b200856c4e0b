/*
 * Runs InstallManager against the demo package as a real process and checks what an installation
 * leaves behind. Start hands the fixture's package, folder and event log to the singleton manager;
 * the tests then pump the event loop until an outcome arrives and compare events, log lines, files
 * and stored user values. Two tests also read the telemetry that a local vendor server received,
 * which needs the server reset and its environment exported before the start. Environment
 * variables for the package have to be set before Start as well.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/KvCommon.h"
#include "common/ChildProcess.h"
#include "common/LocalVendor.h"
#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "installer/InstallFixture.h"
#include "installmanager/InstallManager.h"
#include "platform/Platform.h"

using namespace KvDownloader;
using KvTest::ChildProcess;
using KvTest::InstallFixture;
using KvTest::LocalVendor;
using KvTest::TempFolder;

namespace {

// The install events the vendor's telemetry endpoint received, decoded.
std::vector<Json::Value> InstallEventsReceived(const LocalVendor& vendor) {
    // The endpoint may hold other telemetry too, so only events whose action is "install" are
    // kept, in the order received.
    std::vector<Json::Value> events;
    for (const Json::Value& event : vendor.Telemetry()) {
        if (event["$action"] == "install") {
            events.push_back(event);
        }
    }
    return events;
}

std::string UserValue(const std::string& key, const std::string& name) {
    std::string value;
    Platform::GetUserValue(key, name, &value);
    return value;
}

}  // namespace

class InstallManagerTest : public InstallFixture {
protected:
    void TearDown() override {
        // The manager is a singleton and was given the address of m_events, which goes away with
        // the fixture; the watching has to end first.
        InstallManager::GetInstance()->StopInstall();
        InstallFixture::TearDown();
    }

    bool Start() {
        return InstallManager::GetInstance()->StartInstall(wxString::FromUTF8(m_package),
                                                           wxString::FromUTF8(m_folder), &m_events);
    }
};

TEST_F(InstallManagerTest, DemoPackageInstallsStartsTheProductAndCleansUp) {
    LocalVendor& vendor = LocalVendor::Shared();
    ASSERT_TRUE(vendor.Started());
    // The check for exactly one install event further down needs an endpoint without events from
    // earlier tests.
    ASSERT_TRUE(vendor.Reset());
    vendor.ExportEnvironment();
    // Long enough for the estimate to reach its ceiling before the package ends.
    wxSetEnv("KV_DEMO_INSTALL_MS", "1500");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return m_events.successes > 0; }, 20000)) << NewLog();

    // 24 climbing ticks and at least one at the ceiling.
    ASSERT_GE(m_events.progress.size(), 25u);
    for (size_t i = 0; i < m_events.progress.size(); ++i) {
        // Tick 0 is 4, tick 23 is 96, and from tick 24 on the estimate stays at 99 until the
        // package ends.
        EXPECT_EQ(m_events.progress[i], i < 24 ? 4 * static_cast<int>(i + 1) : 99) << "tick " << i;
    }
    EXPECT_EQ(m_events.successes, 1);
    EXPECT_TRUE(m_events.failures.empty());

    const std::vector<std::string> expectedArgs = {"/S", "/CUSTOM_INSTALL_DIR=" + m_folder};
    // The folder contains a blank and still has to arrive as one argument, in this order after the
    // silent switch.
    EXPECT_EQ(PackageArguments(), expectedArgs);
    // The product is a process of its own and writes its trace in its own time, so the success
    // event alone does not prove that the file is there yet.
    EXPECT_TRUE(PumpUntil([&] { return TempFolder::Exists(m_trace); }, 5000))
        << "the product was not started";
    EXPECT_FALSE(TempFolder::Exists(m_package)) << "the package was not deleted";
    EXPECT_EQ(CountInLog("delete tmp file, bUse:0"), 1);

    EXPECT_EQ(UserValue("SOFTWARE\\PLAPP", "locale"),
              ConfigManager::GetInstance()->GetLanguageCode());
    // The source sid "S" that SetUp stored goes between the product name and the version of the
    // package's file name.
    EXPECT_EQ(UserValue("SOFTWARE\\Pilvo_pro", "SetupExeFile"), "PilvoSetup_S_2.1.0_x64.exe");
    EXPECT_EQ(CountInLog("Install success"), 1);

    EXPECT_TRUE(PumpUntil([&] { return !InstallEventsReceived(vendor).empty(); }, 10000));
    // The wait above ends with the first event; running on for a moment gives a duplicate time to
    // arrive before the list is read again and counted.
    KvTest::PumpEvents(200);
    const std::vector<Json::Value> sent = InstallEventsReceived(vendor);
    ASSERT_EQ(sent.size(), 1u);
    const Json::Value& properties = sent[0]["$properties"];
    EXPECT_EQ(properties["action_type"], "completed");
    EXPECT_EQ(properties["action_success"], "true");
    EXPECT_EQ(properties["action_error"], "");
    // The duration is one more than the number of progress ticks: 25 ticks are reported as "26".
    EXPECT_EQ(properties["action_duration"], std::to_string(m_events.progress.size() + 1));
    // This field carries the error code of a failed installation, as in the next test, so a
    // success must not have it.
    EXPECT_FALSE(properties.isMember("action_parameter0"));
}

// The package could not do its work: a failed installation, the product is not started.
TEST_F(InstallManagerTest, PackageEndingWithAnErrorCodeFailsTheInstallation) {
    LocalVendor& vendor = LocalVendor::Shared();
    ASSERT_TRUE(vendor.Started());
    ASSERT_TRUE(vendor.Reset());
    vendor.ExportEnvironment();
    wxSetEnv("KV_DEMO_EXIT_CODE", "3");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return !m_events.failures.empty(); }, 20000)) << NewLog();
    // The page gets one failure with the installer's own code. The package's exit code 3 shows up
    // only in the log and in the telemetry's error text, next to the installer's 300.
    EXPECT_EQ(m_events.failures, std::vector<int>{KvDownloader::InstallFailed});
    EXPECT_EQ(m_events.successes, 0);
    EXPECT_EQ(CountInLog("install process exitCode:3"), 1);
    EXPECT_EQ(CountInLog("Install fail! ErrorCode: 300 (Installation failed)"), 1);
    EXPECT_EQ(CountInLog("Install success"), 0);
    EXPECT_TRUE(PumpUntil([&] { return !InstallEventsReceived(vendor).empty(); }, 10000));
    const std::vector<Json::Value> sent = InstallEventsReceived(vendor);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["$properties"]["action_success"], "false");
    EXPECT_EQ(sent[0]["$properties"]["action_error"], "install fail, exit code: 3");
    EXPECT_EQ(sent[0]["$properties"]["action_parameter0"], "300");
    // Checked last, so that a product started by mistake has had the telemetry wait to leave its
    // trace.
    EXPECT_FALSE(TempFolder::Exists(m_trace)) << "the product was started";
}

TEST_F(InstallManagerTest, RefusesWhileProductProgramsRun) {
    TempFolder bin;
    std::vector<std::unique_ptr<ChildProcess>> running;
    for (const char* name : {"Pilvo-worker.exe", "Pilvo.exe"}) {
        const std::string exe = bin / name;
        // A copy of sleep under the product's file name makes a harmless process that the search
        // by name takes for the product.
        std::filesystem::copy_file("/bin/sleep", exe);
        running.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{exe, "30"}));
    }
    // A new process takes a moment to show up in the process list; starting before both are seen
    // could miss one of them.
    ASSERT_TRUE(PumpUntil(
        [] { return FileManager::GetInstance()->GetRunningProcesses().size() == 2; }, 5000));

    EXPECT_FALSE(Start());
    // The worker was launched first but is listed second, so the message does not follow the
    // launch order.
    EXPECT_EQ(CountInLog("Cannot install: Pilvo processes are running: Pilvo.exe, "
                         "Pilvo-worker.exe"),
              1)
        << NewLog();
    // Events are delivered by the loop, so it runs for a while before their absence means
    // anything.
    KvTest::PumpEvents(100);
    EXPECT_EQ(m_events.Count(), 0u);
    EXPECT_FALSE(TempFolder::Exists(m_folder)) << "the package ran";
    EXPECT_TRUE(TempFolder::Exists(m_package));
}

TEST_F(InstallManagerTest, SecondStartWhileWatchingIsRefused) {
    // Keeps the first package busy while the second start is tried.
    wxSetEnv("KV_DEMO_INSTALL_MS", "1000");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Start());
    EXPECT_EQ(CountInLog("other task installing..."), 1);
    EXPECT_TRUE(PumpUntil([&] { return m_events.successes > 0; }, 20000))
        << "the first installation did not go on";
    EXPECT_EQ(CountInLog("install command : "), 1) << "a second package was launched";
    EXPECT_TRUE(m_events.failures.empty());
}

// Stopping only stops the watching: the package finishes on its own, nothing more reaches the
// page, the package file stays, and the next installation estimates from its own start.
TEST_F(InstallManagerTest, StopInstallLeavesThePackageRunning) {
    wxSetEnv("KV_DEMO_INSTALL_MS", "800");
    ASSERT_TRUE(Start());
    // Three ticks prove that the watching is under way before it is stopped.
    ASSERT_TRUE(PumpUntil([&] { return m_events.progress.size() >= 3; }, 10000));
    EXPECT_TRUE(InstallManager::GetInstance()->StopInstall());
    const size_t seen = m_events.Count();

    EXPECT_TRUE(PumpUntil([&] { return TempFolder::Exists(m_folder + "install.log"); }, 10000))
        << "the package did not go on after the stop";
    // Gives late events and a wrongly started product time to show before both are ruled out.
    KvTest::PumpEvents(200);
    EXPECT_EQ(m_events.Count(), seen);
    EXPECT_FALSE(TempFolder::Exists(m_trace)) << "the product was started after the stop";
    EXPECT_TRUE(TempFolder::Exists(m_package));

    // Emptied so that front() below is the first tick of the second run.
    m_events.progress.clear();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return !m_events.progress.empty(); }, 10000));
    // Three ticks had brought the first run to 12; an estimate carried over would go on from there
    // instead of starting at 4.
    EXPECT_EQ(m_events.progress.front(), 4);
    EXPECT_TRUE(PumpUntil([&] { return m_events.successes > 0; }, 20000));
}
