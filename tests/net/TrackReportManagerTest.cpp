/*
 * Drives a telemetry manager against the local vendor server and checks the posts that arrive,
 * from the outer envelope down to single properties. A test calls the Report methods on a fresh
 * Tracker, then pumps the event loop through WaitForEvents until the posts have landed and been
 * decoded into Posted values. Posts made back to back can land in either order, so a test awaits
 * one before making the next, or tells them apart by $action. The vendor and the process
 * environment outlive a single test, which is why SetUp has to reset the one and export the other
 * before anything is reported.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/LocalVendor.h"
#include "common/LogWatch.h"
#include "common/TelemetryEnvelope.h"
#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "trackReport/TrackReportManager.h"

using namespace KvDownloader;
using KvTest::LocalVendor;

namespace {

// Random UUIDs have a 4 at the start of the third group and 8, 9, a or b at the start of the
// fourth. Upper-case digits do not match, and regex_match demands that nothing surrounds the id.
const std::regex kUuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// A manager of its own per test, so no state leaks from one test into the next.
class Tracker : public TrackReportManager {
public:
    using TrackReportManager::m_strSessionId;
};

// Both forms are kept because parsing loses indentation, escapes and the layout of the text, which
// some tests check.
struct Posted {
    std::string text;  // the JSON text inside the base64, brackets included
    Json::Value event;
};

class TrackReportTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a started
    // vendor with an empty request list.
    void SetUp() override {
        ASSERT_TRUE(vendor.Started());
        ASSERT_TRUE(vendor.Reset());
        vendor.ExportEnvironment();
    }

    // The telemetry bodies the vendor received, decoded; waits for count of them.
    std::vector<Posted> WaitForEvents(size_t count) {
        std::vector<LocalVendor::Request> requests;
        // Up to 200 rounds of 50 ms, about ten seconds. The whole list is read again in each
        // round, so count is a total since the last Reset, not a number of new posts: after
        // WaitForEvents(1), a second post is awaited with WaitForEvents(2), which returns both.
        for (int i = 0; i < 200 && requests.size() < count; ++i) {
            KvTest::PumpEvents(50);
            requests = vendor.Requests("/v1/event/send");
        }
        // Too many posts fail here as well as too few. ASSERT cannot be used in a function that
        // returns a value, so callers check the size again before they index the result.
        EXPECT_EQ(requests.size(), count);
        std::vector<Posted> events;
        for (const auto& request : requests) {
            events.push_back(Decode(request));
        }
        return events;
    }

    // Checks the transport side of a post on the way, so every test that waits for events also
    // verifies method, headers and encoding. A body that fails to decode is reported but still
    // yields a Posted.
    static Posted Decode(const LocalVendor::Request& request) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_EQ(request.Header("accept"), "accept: text/plain");
        const KvTest::TelemetryEnvelope::Decoded decoded =
            KvTest::TelemetryEnvelope::Decode(request.body);
        EXPECT_TRUE(decoded.ok) << decoded.error;
        Posted posted;
        posted.text = decoded.text;
        posted.event = decoded.event;
        // Written by the default stream writer: the same text comes out of it again.
        EXPECT_EQ(posted.text,
                  "[" + Json::writeString(Json::StreamWriterBuilder(), posted.event) + "]");
        return posted;
    }

    // Comparing whole sets makes an unexpected key fail just as a missing one does.
    static std::set<std::string> Keys(const Json::Value& object) {
        const auto names = object.getMemberNames();
        return std::set<std::string>(names.begin(), names.end());
    }

    LocalVendor& vendor = LocalVendor::Shared();
};

TEST_F(TrackReportTest, EventCarriesEnvelopeAndEveryCommonProperty) {
    // An odd offset from UTC: the clock text is local, the offset field stays 0.
    const char* savedTz = std::getenv("TZ");
    // POSIX counts offsets west of Greenwich as positive, so -5:45 lies 5 h 45 min ahead of UTC:
    // 12:00 UTC reads 17:45. The odd minutes tell local time from UTC whatever zone the machine is
    // in.
    setenv("TZ", "XYZ-5:45", 1);
    tzset();
    Tracker tracker;
    // Taken on both sides of the report, these bracket the event's time stamp. All three are whole
    // seconds, so equality has to be allowed.
    const std::time_t before = std::time(nullptr);
    tracker.ReportAppStart("init");
    const auto events = WaitForEvents(1);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(events.size(), 1u);
    const Json::Value& event = events[0].event;

    EXPECT_EQ(Keys(event), (std::set<std::string>{"$id", "$event_time", "$timezone_offset",
                                                  "$action", "$properties"}));
    EXPECT_TRUE(std::regex_match(event["$id"].asString(), kUuid4));
    ASSERT_TRUE(event["$event_time"].isIntegral());
    const std::time_t time = event["$event_time"].asInt64();
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
    EXPECT_TRUE(event["$timezone_offset"].isIntegral());
    EXPECT_EQ(event["$timezone_offset"].asInt(), 0);
    EXPECT_EQ(event["$action"], "app_start");

    const Json::Value& p = event["$properties"];
    ConfigManager* config = ConfigManager::GetInstance();
    struct Expected {
        const char* key;
        Json::Value value;  // null: any value of the type
        Json::ValueType type;
    };
    // The table serves twice: each row checks one property, and the collected keys must equal the
    // full property set further down. A property added to the event therefore needs a row here.
    const std::vector<Expected> expected = {
        {"offline", false, Json::booleanValue},
        {"$data_source", "Client", Json::stringValue},
        {"$session_id", tracker.m_strSessionId, Json::stringValue},
        {"app", "pilvo_downloader", Json::stringValue},
        {"app_device_id", Json::Value(), Json::stringValue},
        {"app_id", "", Json::stringValue},
        {"app_type", "win", Json::stringValue},
        {"app_version", ConfigManager::GetExecutableName().utf8_string(), Json::stringValue},
        {"cpu_name", Json::Value(), Json::stringValue},
        {"data_source", "Client", Json::stringValue},
        {"device_type", "Desktop", Json::stringValue},
        {"hdd_size", Json::Value(), Json::intValue},
        {"is_latest_version", "1", Json::stringValue},
        {"manufacturer", "Microsoft", Json::stringValue},
        {"os", "", Json::stringValue},
        {"os_version", wxGetOsDescription().utf8_string(), Json::stringValue},
        {"ram_size", Json::Value(), Json::intValue},
        {"source_sid", config->GetChannel().utf8_string(), Json::stringValue},
        {"source_uuid", config->GetSubChannel().utf8_string(), Json::stringValue},
        {"device_language", config->GetLanguageCodeWide().utf8_string(), Json::stringValue},
        {"language", config->GetLanguageCode(), Json::stringValue},
        {"org_id", 0, Json::intValue},
        {"screen_resolution", Json::Value(), Json::stringValue},
        {"user_id", 0, Json::intValue},
        {"screen_name", "agreement_page", Json::stringValue},
        {"utm_source", Json::Value(), Json::stringValue},
        {"action_type", "init", Json::stringValue},
    };
    std::set<std::string> keys;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        keys.insert(e.key);
        // Reading a missing key from a const Json::Value gives null, so presence is settled first
        // and an absent property is named as such.
        ASSERT_TRUE(p.isMember(e.key));
        // isInt accepts a number that fits an int whatever numeric type the parser stored it
        // under; comparing type() would be stricter than the format needs.
        if (e.type == Json::intValue) {
            EXPECT_TRUE(p[e.key].isInt());
        } else {
            EXPECT_EQ(p[e.key].type(), e.type);
        }
        // Values that depend on the machine or the moment have only their type checked in this
        // loop; some of them get a looser check below.
        if (!e.value.isNull()) {
            EXPECT_EQ(p[e.key], e.value);
        }
    }
    EXPECT_EQ(Keys(p), keys);
    EXPECT_GT(p["ram_size"].asInt(), 0);
    EXPECT_TRUE(std::regex_match(p["screen_resolution"].asString(), std::regex("[0-9]+&[0-9]+")));
    char local[32];
    // Formats the event's own time stamp rather than the current time, so a minute that turns over
    // in between cannot fail the test. It has to run while the odd zone is still set.
    const std::tm* tm = std::localtime(&time);
    std::strftime(local, sizeof local, "%Y/%m/%d, %H:%M", tm);
    EXPECT_EQ(p["utm_source"], local);

    // The zone belongs to the whole process, so later tests would inherit it. A variable that was
    // not set before is removed, since an empty TZ is not the same as none.
    if (savedTz) {
        setenv("TZ", savedTz, 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(TrackReportTest, EventsShareTheSessionEachWithItsOwnIdAndEscapedText) {
    Tracker tracker;
    tracker.ReportScreenView();
    WaitForEvents(1);  // keeps the order: each post has a connection of its own
    tracker.ReportElementClick("p\xC3\xB6rssi", "button");
    const auto events = WaitForEvents(2);
    ASSERT_EQ(events.size(), 2u);
    const Json::Value& view = events[0].event;
    const Json::Value& click = events[1].event;
    EXPECT_EQ(view["$action"], "screen_view");
    EXPECT_EQ(view["$properties"]["feature_module"], "downloader");
    EXPECT_EQ(click["$action"], "element_click");
    EXPECT_EQ(click["$properties"]["feature_name"], "p\xC3\xB6rssi");
    EXPECT_EQ(click["$properties"]["element_type"], "button");
    EXPECT_EQ(click["$properties"]["feature_module"], "downloader");

    EXPECT_TRUE(std::regex_match(tracker.m_strSessionId, kUuid4));
    EXPECT_EQ(view["$properties"]["$session_id"], tracker.m_strSessionId);
    EXPECT_EQ(click["$properties"]["$session_id"], tracker.m_strSessionId);
    EXPECT_NE(view["$id"], click["$id"]);
    // Together with the check above, this rules out an event id that is simply the session id sent
    // again.
    EXPECT_NE(view["$id"].asString(), tracker.m_strSessionId);

    // Tab indentation, " : ", and non-ASCII written as an escape, never as raw bytes.
    const std::string& text = events[1].text;
    EXPECT_NE(text.find("\n\t\"$action\" : \"element_click\""), std::string::npos) << text;
    EXPECT_NE(text.find("p\\u00f6rssi"), std::string::npos);
    EXPECT_EQ(text.find("\xC3"), std::string::npos);
    // JsonCpp keeps object members sorted by name, so "$action" precedes "$event_time" whatever
    // order they were set in.
    EXPECT_LT(text.find("\"$action\""), text.find("\"$event_time\""));
}

TEST_F(TrackReportTest, CompletedOutcomesAreSentOnceAndStartAlways) {
    Tracker tracker;
    // Posts travel on connections of their own, so each is awaited to keep their order.
    const std::vector<std::function<void()>> calls = {
        [&] { tracker.ReportDownload("start", "", true, "", -1, 0); },
        [&] { tracker.ReportDownload("completed", "12", true, "", 2, 0); },
        [&] { tracker.ReportDownload("completed", "3", false, "boom", 1, 205); },
        [&] { tracker.ReportDownload("start", "", true, "", -1, 0); },
        [&] { tracker.ReportInstall("completed", "", false, "install fail, code: 5", 308); },
        [&] { tracker.ReportInstall("completed", "40", true, "", 0); },
        [&] { tracker.ReportInstall("GotoWeb", "", false, "", 0); },
    };
    // Running totals after each call. The third call adds nothing because a download outcome was
    // already sent, and the sixth adds nothing because the failed install before it counts as the
    // outcome. A repeated start does add one, and the fifth call passes although a download has
    // completed, so the two kinds are tracked apart.
    const size_t sent[] = {1, 2, 2, 3, 4, 4, 5};
    for (size_t i = 0; i < calls.size(); ++i) {
        calls[i]();
        WaitForEvents(sent[i]);
    }
    // A wait whose total is already reached ends after one 50 ms round, so a surplus post could
    // slip past it. The longer pause gives a late one time to show up in the final count.
    KvTest::PumpEvents(300);
    const auto events = WaitForEvents(5);
    ASSERT_EQ(events.size(), 5u);

    const std::string url = ConfigManager::GetInstance()->GetDownloadURL().utf8_string();
    struct Expected {
        const char* action;
        const char* type;
        const char* success;
        const char* retry;  // nullptr: absent
        const char* parameter;
    };
    // One row per post that got through, not per call. A retry of -1 leaves retry_count out while
    // 2 becomes "2"; a code of 0 leaves action_parameter0 out while 308 becomes "308".
    const Expected expected[] = {
        {"download", "start", "true", nullptr, nullptr},
        {"download", "completed", "true", "2", nullptr},
        {"download", "start", "true", nullptr, nullptr},
        {"install", "completed", "false", nullptr, "308"},
        {"install", "GotoWeb", "false", nullptr, nullptr},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Json::Value& p = events[i].event["$properties"];
        EXPECT_EQ(events[i].event["$action"], expected[i].action);
        EXPECT_EQ(p["action_type"], expected[i].type);
        EXPECT_EQ(p["action_success"], expected[i].success);
        EXPECT_EQ(p["url"], url);
        EXPECT_TRUE(p["action_duration"].isString());
        EXPECT_TRUE(p["action_error"].isString());
        EXPECT_EQ(p.isMember("retry_count"), expected[i].retry != nullptr);
        if (expected[i].retry) {
            EXPECT_EQ(p["retry_count"], expected[i].retry);
        }
        EXPECT_EQ(p.isMember("action_parameter0"), expected[i].parameter != nullptr);
        if (expected[i].parameter) {
            EXPECT_EQ(p["action_parameter0"], expected[i].parameter);
        }
    }
    // The indexes count posts: 1 is the second call, whose "12" shows that the first outcome won
    // over the later "3", and 3 is the fifth call, the failed install.
    EXPECT_EQ(events[1].event["$properties"]["action_duration"], "12");
    EXPECT_EQ(events[3].event["$properties"]["action_error"], "install fail, code: 5");
}

TEST_F(TrackReportTest, ScreenLeaveReportsWhatThePageKnows) {
    struct Case {
        const char* screen;
        bool viewed;
        const char* state;
        int progress;
        double current;
        double average;
        std::vector<std::pair<const char*, const char*>> present;  // value nullptr: any
        std::vector<const char*> absent;
    };
    // Each row changes what decides the properties. Speeds are written with two decimals, so 12.5
    // becomes "12.50" and 7 becomes "7.00", while -1 stands for a value not known. Known figures
    // are still left out once the state is "installing". Other screens send no install_state, and
    // "Install_Page" counts as another screen because the case of the name matters.
    const std::vector<Case> cases = {
        {"install_page",
         true,
         "downloading",
         -1,
         -1,
         -1,
         {{"install_state", "downloading"}},
         {"download_progress", "download_current_speed", "download_avg_speed"}},
        {"agreement_page",
         true,
         "downloading",
         -1,
         -1,
         -1,
         {},
         {"install_state", "download_progress"}},
        {"install_page",
         true,
         "downloading",
         42,
         12.5,
         7,
         {{"install_state", "downloading"},
          {"download_progress", "42"},
          {"download_current_speed", "12.50"},
          {"download_avg_speed", "7.00"}},
         {}},
        {"install_page",
         true,
         "installing",
         42,
         12.5,
         7,
         {{"install_state", "installing"}},
         {"download_progress", "download_avg_speed"}},
        {"welcome_page", true, "idle", -1, -1, -1, {}, {"install_state"}},
        {"Install_Page",
         true,
         "completed",
         -1,
         -1,
         -1,
         {{"action_duration", "0"}},
         {"install_state"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.state);
        // Starts the count afresh, so the two posts awaited below belong to this row alone.
        ASSERT_TRUE(vendor.Reset());
        Tracker tracker;
        tracker.SetCurrentScreen(c.screen);
        tracker.ReportScreenView();
        tracker.ReportScreenLeave(c.state, c.progress, c.current, c.average);
        const auto events = WaitForEvents(2);
        ASSERT_EQ(events.size(), 2u);
        // The view and the leave are sent without waiting in between, so either may arrive first.
        const bool leaveFirst = events[0].event["$action"] == "screen_leave";
        const Json::Value& leave = events[leaveFirst ? 0 : 1].event;
        const Json::Value& p = leave["$properties"];
        EXPECT_EQ(leave["$action"], "screen_leave");
        EXPECT_EQ(p["screen_name"], c.screen);
        EXPECT_EQ(p["feature_module"], "downloader");
        // Whole seconds since the view, sent as text; the allowance covers a slow machine.
        EXPECT_LE(std::stoll(p["action_duration"].asString()), 2);
        for (const auto& key : c.present) {
            EXPECT_EQ(p[key.first], key.second) << key.first;
        }
        for (const char* key : c.absent) {
            EXPECT_FALSE(p.isMember(key)) << key;
        }
    }
}

TEST_F(TrackReportTest, ALeaveWithoutAViewCountsFromTheEpoch) {
    Tracker tracker;
    tracker.SetCurrentScreen("welcome_page");
    // With no view on record the start counts as 0, so the duration is the current Unix time. This
    // is taken before the report and so can only be equal or smaller. Setting the screen alone
    // does not start the clock.
    const std::time_t now = std::time(nullptr);
    tracker.ReportScreenLeave("idle", -1, -1, -1);
    const auto events = WaitForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_GE(std::stoll(events[0].event["$properties"]["action_duration"].asString()), now);
}

TEST_F(TrackReportTest, PostAndAnswerAreLogged) {
    KvTest::LogWatch log;
    Tracker tracker;
    tracker.ReportAppStart("init");
    const auto events = WaitForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    // The vendor has the request before the client has logged the answer, so the log needs a wait
    // of its own. Either outcome ends it, and the checks below tell which one came.
    KvTest::PumpUntil([&] { return log.Messages().find("post track") != std::string::npos; }, 5000);
    // Nothing is expected to listen on this port, so the connection is refused. The same tracker
    // is used again, which works only if the address is read at each report.
    setenv("KV_TELEMETRY_BASE", "https://127.0.0.1:1", 1);
    tracker.ReportAppStart("again");
    KvTest::PumpUntil([&] { return log.Messages().find("post track fail") != std::string::npos; },
                      10000);
    vendor.ExportEnvironment();

    const std::string messages = log.Messages();
    // The JSON text spans lines, so it is looked for in the raw log.
    EXPECT_NE(log.Text().find("[DEBUG] PostEventTrack, data:" + events[0].text + "\n"),
              std::string::npos);
    EXPECT_NE(messages.find("[DEBUG] post track success: 200\n"), std::string::npos);
    EXPECT_NE(messages.find("[DEBUG] post track fail: "), std::string::npos) << messages;
}

}  // namespace
