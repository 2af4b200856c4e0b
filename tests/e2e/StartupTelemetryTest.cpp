#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/base64.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "common/ChildProcess.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"

using KvTest::ChildProcess;
using KvTest::LocalVendor;
using KvTest::TempFolder;

namespace {

Json::Value DecodeEvent(const std::string& body) {
    const std::string prefix = "data_list=";
    const std::string suffix = "&is_base64=1&gzip=0";
    const std::string base64 =
        body.substr(prefix.size(), body.size() - prefix.size() - suffix.size());
    const wxMemoryBuffer bytes = wxBase64Decode(base64);
    std::istringstream in(
        std::string(static_cast<const char*>(bytes.GetData()), bytes.GetDataLen()));
    Json::Value array;
    std::string errors;
    Json::parseFromStream(Json::CharReaderBuilder(), in, &array, &errors);
    return array[0];
}

}  // namespace

TEST(StartupTelemetry, StartSendsAppStartThenTheFirstScreenView) {
    LocalVendor vendor;
    ASSERT_TRUE(vendor.Started());
    vendor.ExportEnvironment();
    TempFolder tmp;
    ChildProcess installer({std::string(KV_BIN_DIR) + "/PilvoInstaller"}, {{"TMPDIR", tmp.Path()}});

    std::vector<LocalVendor::Request> posts;
    for (int i = 0; i < 300 && posts.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        posts = vendor.Requests("/v1/event/send");
    }
    installer.Terminate(5000);
    ASSERT_EQ(posts.size(), 2u);

    std::map<std::string, Json::Value> byAction;
    for (const auto& post : posts) {
        const Json::Value event = DecodeEvent(post.body);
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
    ASSERT_NE(view, std::string::npos);
    EXPECT_LT(start, view);
}
