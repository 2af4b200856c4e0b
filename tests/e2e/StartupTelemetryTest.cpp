/*
 * Starts the installer against a local vendor and judges its first two telemetry events from two
 * sides. Their content comes from what the vendor received, their order from the installer's own
 * log. The vendor's environment is exported before the child process is created, and the private
 * TMPDIR keeps the log to this one run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "common/ChildProcess.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"

using KvTest::ChildProcess;
using KvTest::LocalVendor;
using KvTest::TempFolder;

TEST(StartupTelemetry, StartSendsAppStartThenTheFirstScreenView) {
    LocalVendor vendor;
    ASSERT_TRUE(vendor.Started());
    vendor.ExportEnvironment();
    TempFolder tmp;
    ChildProcess installer({std::string(KV_BIN_DIR) + "/PilvoInstaller"}, {{"TMPDIR", tmp.Path()}});

    std::vector<Json::Value> events;
    // At most 300 naps of 50 ms, 15 seconds in all; two events end the wait early.
    for (int i = 0; i < 300 && events.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        events = vendor.Telemetry();
    }
    installer.Terminate(5000);
    ASSERT_EQ(events.size(), 2u);

    std::map<std::string, Json::Value> byAction;
    for (const auto& event : events) {
        byAction[event["$action"].asString()] = event;
    }
    ASSERT_EQ(byAction.count("app_start"), 1u);
    ASSERT_EQ(byAction.count("screen_view"), 1u);
    EXPECT_EQ(byAction["app_start"]["$properties"]["action_type"], "init");
    EXPECT_EQ(byAction["screen_view"]["$properties"]["screen_name"], "agreement_page");
    EXPECT_EQ(byAction["app_start"]["$properties"]["app_version"], "PilvoInstaller");

    // Sent in this order (each on a connection of its own, so the log tells the order).
    const std::string log = TempFolder::ReadFile(
        tmp.Path() + "/pilvo-" + std::to_string(geteuid()) + "/PilvoInstaller_log.txt");
    const size_t start = log.find("\"$action\" : \"app_start\"");
    const size_t view = log.find("\"$action\" : \"screen_view\"");
    ASSERT_NE(start, std::string::npos);
    // npos is the largest size_t, so a missing screen_view would pass the comparison below if it
    // were not ruled out here.
    ASSERT_NE(view, std::string::npos);
    EXPECT_LT(start, view);
}
