/*
 * Runs ConfigManager's web requests against a local server and checks what they store, log, retry
 * and report. A test scripts the server's answers, starts a request for the open page, and pumps
 * the event loop until a condition holds, because replies are handled only while events run. It
 * then compares the requests the server recorded, the log, the telemetry, the notice and the
 * address handed to the browser. The server is shared by the whole process and is reset before
 * use, while the store, the tracker and the log watch are new for each test and, in table-driven
 * tests, for each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/KvAppExit.h"
#include "base/KvTimings.h"
#include "common/ChildProcess.h"
#include "common/LocalVendor.h"
#include "common/LogWatch.h"
#include "common/TempFolder.h"
#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "platform/Platform.h"
#include "trackReport/TrackReportManager.h"
#include "ui/KvMessageBox.h"

using namespace KvDownloader;
using KvTest::LocalVendor;

namespace {

// Given without a query string: answers are scripted and recorded requests looked up by the bare
// path, while the path field of a recorded request still carries its query.
const char* const kUrlPath = "/v1/app/get_software";
const char* const kChannelPath = "/v1/app/org_source/setup_sid";
const char* const kCountryPath = "/v1/app/get_country_info";
const char* const kTelemetryPath = "/v1/event/send";

// A store of its own per test, opened up to the tests.
class TestConfig : public ConfigManager {
public:
    using ConfigManager::m_iChannelRetryCount;
    using ConfigManager::m_iUrlRetryCount;
    using ConfigManager::m_pFrame;
    using ConfigManager::m_strChannel;
    using ConfigManager::m_strClientIP;
    using ConfigManager::m_strDownloadPath;
    using ConfigManager::m_strDownloadURL;
    using ConfigManager::m_strSourceSid;
    using ConfigManager::m_strSubChannel;
    using ConfigManager::m_strUserCountry;
};

// A telemetry manager of its own per test, so "completed" events are not spent by earlier
// tests of the same process.
class TestTracker : public TrackReportManager {
public:
    // Installs itself as the current manager and keeps the one it displaced. Trackers may nest, as
    // a case's tracker does inside the fixture's, but must be destroyed in reverse order so that
    // each puts back the right predecessor.
    TestTracker() : m_previous(ReplaceInstance(this)) {}
    ~TestTracker() override { ReplaceInstance(m_previous); }

private:
    // Only remembered for the destructor to put back, not owned.
    TrackReportManager* m_previous;
};

// Answers every modal dialog at once, counting them.
class NoticeAnswer : public wxModalDialogHook {
public:
    // The hook works from construction to destruction, so the object has to be in scope before the
    // request whose notice it should answer. The answer is the code the dialog's caller gets back,
    // such as wxID_OK.
    explicit NoticeAnswer(int answer) : m_answer(answer) { Register(); }
    ~NoticeAnswer() override { Unregister(); }
    // Counts dialogs since construction; the two fields after it describe only the latest one.
    int shown = 0;
    wxWindow* parent = nullptr;
    bool ownMessageBox = false;

protected:
    // Returning anything but wxID_NONE makes wxWidgets skip showing the dialog and use the value
    // as the result of ShowModal, so no test blocks waiting for a click.
    int Enter(wxDialog* dialog) override {
        ++shown;
        parent = dialog->GetParent();
        ownMessageBox = dynamic_cast<KvMessageBox*>(dialog) != nullptr;
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

// "download" for download events, "install " + action type for install events.
std::multiset<std::string> Actions(const std::vector<Json::Value>& events) {
    // A multiset ignores the order in which events arrive but still notices duplicates: an install
    // event of type GotoWeb followed by a download gives {"download", "install GotoWeb"}, and a
    // second download would make the comparison fail.
    std::multiset<std::string> actions;
    for (const Json::Value& event : events) {
        const std::string action = event["$action"].asString();
        actions.insert(action == "install"
                           ? action + " " + event["$properties"]["action_type"].asString()
                           : action);
    }
    return actions;
}

// Moves on by one character after a hit, so overlapping matches count too: "aa" occurs twice in
// "aaa". The log lines searched for here do not overlap themselves, so for them it is a plain
// count.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Members are built in the order declared and destroyed in reverse: the folder exists before the
// path inside it is formed, and the config goes away before the tracker and the log watch.
class ServerApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vendor.Started());
        // Requests recorded for an earlier test would otherwise be counted in this one.
        ASSERT_TRUE(vendor.Reset());
        // Also undoes a KV_API_BASE left behind by an earlier test that stopped before restoring
        // it.
        vendor.ExportEnvironment();
        // Addresses meant for the browser end up in this file, where the tests read them back.
        setenv("KV_BROWSER_LOG", browserLog.c_str(), 1);
        // 3 s for an attempt, 30 to 100 ms between them.
        KvTimings::SetScale(0.1);
        // Counts the exits the program asks for instead of letting them end the test process. The
        // lambda captures the fixture, which is why TearDown has to clear the handler.
        SetExitHandler([this] { ++exits; });
        page = new wxFrame(nullptr, wxID_ANY, "page");
    }
    // Detaching comes first so that a late reply finds no page that is about to go. Destroy only
    // queues a top-level window for deletion, so events are pumped afterwards to let it happen.
    // The handler, the time scale and the variables belong to the process and would leak into the
    // next test; this runs even when a failed ASSERT has left the test body early.
    void TearDown() override {
        config.DetachFrame(page);
        page->Destroy();
        KvTest::PumpEvents(20);
        SetExitHandler(nullptr);
        KvTimings::SetScale(1.0);
        unsetenv("KV_BROWSER_LOG");
        unsetenv("KV_HTTPS_ONLY");
    }

    // The default limit leaves plenty of room for a full run of quick failures: the five waits of
    // 300, 600, 1000, 1000 and 1000 ms shrink at scale 0.1 to 390 ms in total. The result must be
    // checked where later lines rely on the condition.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
        return KvTest::PumpUntil(done, timeoutMs);
    }
    std::vector<Json::Value> Telemetry() { return vendor.Telemetry(); }
    bool Logged(const std::string& message) {
        return log.Messages().find(message) != std::string::npos;
    }

    // One server for the process, so its scripts and records outlive a test unless Reset is
    // called.
    LocalVendor& vendor = LocalVendor::Shared();
    KvTest::TempFolder folder;
    const std::string browserLog = folder / "browser.log";
    KvTest::LogWatch log;
    TestTracker tracker;
    TestConfig config;
    wxFrame* page = nullptr;
    int exits = 0;
};

// The channel is asked for once by the test and once more when the package address arrives for a
// page that is still attached, hence two channel successes from three calls.
TEST_F(ServerApiTest, ThreeRequestsFillTheStoreAndTheUrlBringsASecondChannelRequest) {
    int countryEvents = 0;
    page->Bind(EVT_COUNTRY_INFO, [&](wxCommandEvent& event) {
        EXPECT_EQ(event.GetId(), -1);
        ++countryEvents;
    });
    config.RequestCountryInfo(page);
    config.RequestChannelInfoByID(page);
    config.RequestDownloadURL(page);
    // The address needs no condition of its own, because the second channel request is made only
    // after it has arrived. The three replies may come in any order.
    ASSERT_TRUE(PumpUntil([&] {
        return countryEvents == 1 && Count(log.Messages(), "request channelinfo success") == 2;
    }));

    const std::string https = vendor.HttpsBase();
    EXPECT_EQ(config.m_strDownloadURL, https + "/files/" + LocalVendor::PackageName());
    // The download path is the temp folder plus the last part of the package address.
    EXPECT_EQ(config.m_strDownloadPath,
              wxString::FromUTF8(Platform::TempDir()) + "/" + LocalVendor::PackageName());
    EXPECT_EQ(config.m_strChannel, "local");
    EXPECT_EQ(config.m_strSubChannel, "demo");
    EXPECT_EQ(config.m_strSourceSid, "LOCAL1");
    EXPECT_EQ(config.m_strClientIP, "127.0.0.1");
    EXPECT_EQ(config.m_strUserCountry, "FI");

    const auto url = vendor.Requests(kUrlPath);
    // An ASSERT rather than an EXPECT, as the lines below index the vector.
    ASSERT_EQ(url.size(), 1u);
    EXPECT_EQ(url[0].method, "GET");
    EXPECT_EQ(url[0].path, "/v1/app/get_software?app_type=12&type=1");
    const auto country = vendor.Requests(kCountryPath);
    ASSERT_EQ(country.size(), 1u);
    EXPECT_EQ(country[0].method, "GET");
    EXPECT_EQ(country[0].path, kCountryPath);

    const std::string exe = ConfigManager::GetExecutableName().utf8_string();
    const auto channel = vendor.Requests(kChannelPath);
    ASSERT_EQ(channel.size(), 2u);
    // The request made by the test and the one that follows the address must be identical.
    // Comparing with the unencoded name works because this test program's own name has nothing to
    // escape.
    for (const auto& request : channel) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, std::string(kChannelPath) + "?setup_name=" + exe);
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_EQ(request.Header("Kv-Bizid"), "1");
        EXPECT_EQ(request.Header("Kv-Biztype"), "4");
        // Compared byte for byte, including the tab and the space before the colon that the JSON
        // writer puts there.
        EXPECT_EQ(request.body, "{\n\t\"setup_name\" : \"" + exe + "\"\n}");
    }
    const std::string messages = log.Messages();
    EXPECT_NE(messages.find("[DEBUG] Request DownloadURL from server. strURL:" + https +
                            "/v1/app/get_software?app_type=12&type=1\n"),
              std::string::npos);
    EXPECT_NE(messages.find("[DEBUG] GetChannelInfo from server strURL:" + https + kChannelPath +
                            "?setup_name=" + exe + "\n"),
              std::string::npos);
    EXPECT_NE(messages.find("[DEBUG] OnHandleWebRequest respond id:6\n"), std::string::npos);
    EXPECT_NE(messages.find("[DEBUG] Request CountryInfo ip:127.0.0.1\n"), std::string::npos);
}

// The name sent is that of the running executable, so a helper program has to be started under the
// wanted name; the test's own process cannot change its name for this.
TEST_F(ServerApiTest, SetupFileNameTravelsEncodedInTheQueryAndPlainInTheBody) {
    // The two escaped bytes are the UTF-8 form of one letter. In the query each byte is
    // percent-encoded on its own, giving %C3%A4, and the spaces become %20.
    const std::string name = "Pilvo Setup \xC3\xA4.exe";
    const std::string linked = folder / name;
    // A hard link is a full name of the file, with no target that a lookup could resolve back to
    // the old name. Both names must lie on the same file system, otherwise this call throws.
    std::filesystem::create_hard_link(std::string(KV_BIN_DIR) + "/tests/kv_channel_request",
                                      linked);
    ASSERT_EQ(KvTest::ChildProcess::Run({linked}, {}, 30000), 0);

    const auto channel = vendor.Requests(kChannelPath);
    ASSERT_EQ(channel.size(), 1u);
    EXPECT_EQ(channel[0].path,
              std::string(kChannelPath) + "?setup_name=Pilvo%20Setup%20%C3%A4.exe");
    Json::Value body;
    std::istringstream in(channel[0].body);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &body, &errors));
    EXPECT_EQ(body["setup_name"], name);
    // Writing the parsed body again with default settings must give the same bytes, so the test
    // need not spell out how the writer escapes the non-ASCII letter.
    EXPECT_EQ(channel[0].body, Json::writeString(Json::StreamWriterBuilder(), body));
}

// Six is the first attempt plus five retries. The sixth failure is final and leads to the notice,
// one download event, the browser and the exit.
TEST_F(ServerApiTest, SixFailuresBackOffThenReportOnceAndOfferThePreviousDownloads) {
    vendor.Script(kUrlPath,
                  {LocalVendor::Answer(503, "<h1>busy</h1>", 6, {{"Content-Type", "text/html"}})});
    NoticeAnswer notice(wxID_OK);
    config.RequestDownloadURL(page);
    ASSERT_TRUE(PumpUntil([&] { return exits > 0; }));
    // The result is ignored on purpose: the event count is asserted further down, with a clearer
    // message. The extra pumping that follows gives a seventh request or a second notice the time
    // to show up.
    PumpUntil([&] { return Telemetry().size() >= 2; }, 5000);
    KvTest::PumpEvents(200);

    EXPECT_EQ(vendor.Requests(kUrlPath).size(), 6u);
    const std::string messages = log.Messages();
    // The log gives the delays before scaling, so 300 is expected although the test really waits
    // about 30 ms.
    const int delays[] = {300, 600, 1000, 1000, 1000};
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // The failure line carries the count before it is raised: the first failure logs
        // RetryCount:0 and is followed by "attempt 1/5 after 300 ms".
        EXPECT_EQ(Count(messages, wxString::Format("[ERROR] Request DownloadUrl fail: Error: "
                                                   "Service Unavailable (503), status:503, "
                                                   "RetryCount:%d\n",
                                                   attempt - 1)
                                      .utf8_string()),
                  1u);
        EXPECT_EQ(Count(messages, wxString::Format("[INFO] Retrying RequestDownloadURL (attempt "
                                                   "%d/5) after %d ms\n",
                                                   attempt, delays[attempt - 1])
                                      .utf8_string()),
                  1u)
            << attempt;
    }
    EXPECT_EQ(Count(messages, "[ERROR] RequestDownloadURL failed after 5 retries\n"), 1u);
    EXPECT_EQ(Count(messages,
                    "[DEBUG] strErrorMsg: Seems like the installer package got a "
                    "little lost. Let's grab a new one from our official website and "
                    "give it another go!(Error : 100)\n"),
              1u);
    EXPECT_EQ(notice.shown, 1);
    EXPECT_EQ(notice.parent, page);
    EXPECT_TRUE(notice.ownMessageBox);
    EXPECT_EQ(exits, 1);
    // The whole file is compared, so opening the address twice would fail as well.
    EXPECT_EQ(KvTest::TempFolder::ReadFile(browserLog),
              vendor.HttpsBase() + "/download/previous\n");

    const auto events = Telemetry();
    ASSERT_EQ(events.size(), 2u);
    const Json::Value* download = &events[0];
    const Json::Value* install = &events[1];
    // The two events may arrive in either order. Swapping the pointers sorts them out without
    // touching the events.
    if ((*download)["$action"] != "download") {
        std::swap(download, install);
    }
    const Json::Value& d = (*download)["$properties"];
    EXPECT_EQ((*download)["$action"], "download");
    EXPECT_EQ(d["action_type"], "completed");
    EXPECT_EQ(d["action_success"], "false");
    EXPECT_EQ(d["action_error"], "status:503 error:Error: Service Unavailable (503)");
    // Numbers and flags travel as strings; a JSON integer 5 would not compare equal to "5".
    EXPECT_EQ(d["retry_count"], "5");
    EXPECT_EQ(d["action_parameter0"], "100");
    EXPECT_EQ((*install)["$action"], "install");
    EXPECT_EQ((*install)["$properties"]["action_type"], "GotoWeb");
}

// The window's close box or Alt+F4 instead of OK: the address will still never come, so the
// notice ends the same way.
TEST_F(ServerApiTest, ClosingTheNoticeAnyOtherWayDoesWhatOkDoes) {
    vendor.Script(kUrlPath, {LocalVendor::Answer(503, "busy", 6)});
    NoticeAnswer notice(wxID_CANCEL);
    config.RequestDownloadURL(page);
    // Waits for the notice rather than the exit, so a cancelled notice that failed to end the
    // program would show up in the exit count below and not as a timeout.
    ASSERT_TRUE(PumpUntil([&] { return notice.shown == 1; }));
    PumpUntil([&] { return Telemetry().size() >= 2; }, 5000);
    KvTest::PumpEvents(200);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(KvTest::TempFolder::ReadFile(browserLog),
              vendor.HttpsBase() + "/download/previous\n");
    EXPECT_EQ(Actions(Telemetry()), (std::multiset<std::string>{"download", "install GotoWeb"}));
}

// A package-address request that cannot even be made fails for good after its retries like
// the others: the notice over the open page, with the code of that failure.
TEST_F(ServerApiTest, ARequestThatCannotBeMadeEndsInTheNoticeToo) {
    // An address whose scheme the web request cannot be created for, so the failure happens before
    // anything is sent. The server must therefore record no request at all.
    setenv("KV_API_BASE", "ftp://127.0.0.1/api", 1);
    NoticeAnswer notice(wxID_OK);
    config.RequestDownloadURL(page);
    // The outcome is kept and asserted only after the environment is restored, because a failing
    // ASSERT leaves the function at once.
    const bool ended = PumpUntil([&] { return exits > 0; });
    vendor.ExportEnvironment();
    ASSERT_TRUE(ended);
    PumpUntil([&] { return Telemetry().size() >= 2; }, 5000);

    const std::string messages = log.Messages();
    const int delays[] = {300, 600, 1000, 1000, 1000};
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_EQ(Count(messages, wxString::Format("[INFO] Retrying RequestDownloadURL after "
                                                   "creation failure (attempt %d/5) after %d ms\n",
                                                   attempt, delays[attempt - 1])
                                      .utf8_string()),
                  1u)
            << attempt;
    }
    // One line for the first attempt and one for each of the five retries.
    EXPECT_EQ(Count(messages, "[ERROR] Failed to create web request for DownloadURL"), 6u);
    EXPECT_EQ(Count(messages, "[ERROR] RequestDownloadURL creation failed after 5 retries\n"), 1u);
    EXPECT_EQ(Count(messages, "give it another go!(Error : 202)\n"), 1u);
    EXPECT_EQ(notice.shown, 1);
    EXPECT_EQ(notice.parent, page);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(KvTest::TempFolder::ReadFile(browserLog),
              vendor.HttpsBase() + "/download/previous\n");
    EXPECT_TRUE(vendor.Requests(kUrlPath).empty());

    const auto events = Telemetry();
    EXPECT_EQ(Actions(events), (std::multiset<std::string>{"download", "install GotoWeb"}));
    // Looks for the download event by its action since the order is open; the comparison above has
    // already shown that there is exactly one.
    for (const Json::Value& event : events) {
        if (event["$action"] == "download") {
            const Json::Value& d = event["$properties"];
            EXPECT_EQ(d["action_type"], "completed");
            EXPECT_EQ(d["action_success"], "false");
            EXPECT_EQ(d["action_error"], "Failed to create web request");
            EXPECT_EQ(d["retry_count"], "5");
            EXPECT_EQ(d["action_parameter0"], "202");
        }
    }
}

TEST_F(ServerApiTest, ASuccessResetsTheRetryCount) {
    // Three failures, after which the script is used up and the server gives its normal answer, so
    // the fourth attempt succeeds.
    vendor.Script(kUrlPath, {LocalVendor::Answer(503, "busy", 3)});
    config.RequestDownloadURL(page);
    ASSERT_TRUE(PumpUntil([&] { return !config.m_strDownloadURL.empty(); }));
    EXPECT_EQ(config.m_iUrlRetryCount, 0);
    EXPECT_TRUE(Logged("Retrying RequestDownloadURL (attempt 3/5) after 1000 ms"));

    vendor.Script(kUrlPath, {LocalVendor::Answer(503, "busy")});
    // Without this the next wait would be satisfied at once by the address from the first round.
    config.m_strDownloadURL.clear();
    config.RequestDownloadURL(page);
    ASSERT_TRUE(PumpUntil([&] { return !config.m_strDownloadURL.empty(); }));
    // The log covers both rounds, so each contributes one "attempt 1/5". Had the count stayed at 3
    // after the success, the second round would have logged "attempt 4/5" instead.
    EXPECT_EQ(Count(log.Messages(), "Retrying RequestDownloadURL (attempt 1/5) after 300 ms"), 2u);
    EXPECT_EQ(Count(log.Messages(), "attempt 4/5"), 0u);
}

TEST_F(ServerApiTest, ADetachedPageGetsNoSecondChannelRequestAndNoNotice) {
    NoticeAnswer notice(wxID_OK);
    config.RequestChannelInfoByID(page);
    config.RequestDownloadURL(page);
    // No events run between the requests and this call, so neither reply can have been handled
    // while the page was attached.
    config.DetachFrame(page);
    ASSERT_TRUE(PumpUntil([&] { return !config.m_strDownloadPath.empty(); }));
    // Time for an unwanted second channel request to reach the server before the count is taken.
    KvTest::PumpEvents(300);
    EXPECT_EQ(config.m_strDownloadURL, vendor.HttpsBase() + "/files/" + LocalVendor::PackageName());
    EXPECT_EQ(vendor.Requests(kChannelPath).size(), 1u);

    // Failing for good after the page has gone: the retries go on, and the notice waits for
    // the page that is open then.
    vendor.Script(kUrlPath, {LocalVendor::Answer(503, "busy", 6)});
    config.RequestDownloadURL(page);
    config.DetachFrame(page);
    ASSERT_TRUE(PumpUntil([&] { return config.HasDownloadURLFailed(); }));
    KvTest::PumpEvents(200);
    // One request from the successful round above plus the six that failed.
    EXPECT_EQ(vendor.Requests(kUrlPath).size(), 7u);
    EXPECT_EQ(notice.shown, 0);
    // The telemetry is held back together with the notice and comes only once a page has shown it.
    EXPECT_TRUE(Telemetry().empty());

    wxFrame* settingPage = new wxFrame(nullptr, wxID_ANY, "setting page");
    config.ShowDownloadURLFailure(settingPage);
    // The second call must do nothing: a failure is shown once, and the counts below stay at one.
    config.ShowDownloadURLFailure(settingPage);
    EXPECT_EQ(notice.shown, 1);
    EXPECT_EQ(notice.parent, settingPage);
    EXPECT_EQ(exits, 1);
    ASSERT_TRUE(PumpUntil([&] { return Telemetry().size() == 2; }));
    settingPage->Destroy();
}

// An answer that never ends is a failed attempt once its time is up, and is retried.
TEST_F(ServerApiTest, AnAnswerThatNeverEndsIsRetried) {
    // 100000 bytes at one per 200 ms would take over five hours, against about 3 s allowed for an
    // attempt. Data keeps arriving all the while, so a limit on silence alone would not end it.
    LocalVendor::Step endless = LocalVendor::Answer(200, std::string(100000, ' '));
    endless.dripBytes = 1;
    endless.dripMs = 200;
    vendor.Script(kUrlPath, {endless});
    config.RequestDownloadURL(page);
    ASSERT_TRUE(PumpUntil([&] { return !config.m_strDownloadURL.empty(); }, 30000));
    EXPECT_TRUE(Logged("Retrying RequestDownloadURL (attempt 1/5)"));
    // The attempt that was cut off and the retry that got the normal answer.
    EXPECT_EQ(vendor.Requests(kUrlPath).size(), 2u);
}

// Answers of every kind that is not what the client expects: each gets its reaction and
// nothing crashes.
TEST_F(ServerApiTest, PackageAddressAnswersThatAreNotWhatTheyShouldBe) {
    struct Case {
        std::string name;
        LocalVendor::Step answer;
        bool parseFailure;      // telemetry "getUrlFail" and the parse log line
        // An empty string differs from nullptr: the answer was read and an empty address stored,
        // and the download path is then filled in all the same. Both count as having no address.
        const char* storedUrl;  // nullptr: nothing stored, no channel request
    };
    // Only a length is given, 5 * 1024 * 1024 = 5242880 bytes, and no body.
    LocalVendor::Step huge;
    huge.length = 5 * 1024 * 1024;
    huge.headers = {{"Content-Type", "application/json"}};
    const auto ok = [](const std::string& body) {
        return LocalVendor::Answer(200, body, 1, {{"Content-Type", "application/json"}});
    };
    // Past the JSON reader's depth limit, which it reports by throwing.
    const std::string deep =
        R"({"package_url":)" + std::string(1001, '[') + std::string(1001, ']') + "}";
    // The HTML page is no JSON either, yet no parse failure is expected for it: its body lacks the
    // text package_url, which the "not JSON" case does contain. Several cases with unusable data
    // carry that text in another place for the same reason.
    const std::vector<Case> cases = {
        {"well formed", ok(R"({"data":{"package_url":"https://h/p/PilvoSetup_9.exe"}})"), false,
         "https://h/p/PilvoSetup_9.exe"},
        {"not JSON", ok("package_url = oops"), true, nullptr},
        {"HTML page", ok("<html><body>Welcome</body></html>"), false, nullptr},
        {"JSON array", ok(R"([{"data":{"package_url":"https://h/a.exe"}}])"), false, ""},
        {"data missing", ok(R"({"package_url":"https://h/a.exe"})"), false, ""},
        {"data null", ok(R"({"data":null,"package_url":1})"), false, ""},
        {"data a number", ok(R"({"data":5,"note":"package_url"})"), false, ""},
        {"data a string", ok(R"({"data":"package_url"})"), false, ""},
        {"package_url a number", ok(R"({"data":{"package_url":5}})"), false, "5"},
        {"package_url an object", ok(R"({"data":{"package_url":{"a":1}}})"), false, ""},
        {"5 MiB", huge, true, nullptr},
        {"invalid UTF-8", ok("{\"data\":{\"package_url\":\"https://h/\xff\xfe.exe\"}}"), true,
         nullptr},
        {"nested 1001 deep", ok(deep), true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vendor.Reset());
        // A "completed" event is spent after one report, so each case needs a tracker of its own,
        // and likewise a store and a log that start empty.
        TestTracker caseTracker;
        TestConfig caseConfig;
        KvTest::LogWatch caseLog;
        NoticeAnswer notice(wxID_CANCEL);
        vendor.Script(kUrlPath, {c.answer});
        caseConfig.RequestDownloadURL(page);
        // This line is logged whenever the reply itself succeeded, even if its content turns out
        // to be useless, so it marks the end of the request in each case.
        ASSERT_TRUE(PumpUntil([&] {
            return caseLog.Messages().find("request DownloadUrl success") != std::string::npos;
        }));
        // Without an address the download can never start: the final failure, at once.
        const bool noAddress = c.storedUrl == nullptr || *c.storedUrl == '\0';
        if (noAddress) {
            PumpUntil([&] { return !Telemetry().empty(); }, 5000);
        }
        // Lets a channel request, notice or event that should not happen still appear before the
        // checks.
        KvTest::PumpEvents(300);

        EXPECT_EQ(caseConfig.m_strDownloadURL, c.storedUrl ? c.storedUrl : "");
        EXPECT_EQ(vendor.Requests(kChannelPath).size(), noAddress ? 0u : 1u);
        EXPECT_EQ(caseConfig.m_strDownloadPath.empty(), c.storedUrl == nullptr);
        EXPECT_EQ(caseLog.Messages().find("Failed to parse JSON: ") != std::string::npos,
                  c.parseFailure);
        EXPECT_EQ(caseConfig.HasDownloadURLFailed(), noAddress);
        EXPECT_EQ(notice.shown, noAddress ? 1 : 0);
        std::vector<Json::Value> events;
        // Closing the notice adds an install event that may or may not have arrived by now, so
        // only download events are counted.
        for (const Json::Value& event : Telemetry()) {
            if (event["$action"] == "download") {
                events.push_back(event);
            }
        }
        ASSERT_EQ(events.size(), noAddress ? 1u : 0u);
        if (noAddress) {
            const Json::Value& p = events[0]["$properties"];
            EXPECT_EQ(p["action_error"], "getUrlFail");
            // A bad answer is final without a retry, unlike a failed request.
            EXPECT_EQ(p["retry_count"], "0");
            EXPECT_EQ(p["action_parameter0"], "100");
        }
        // The page is shared by the cases and outlives this store, so the link is cut before the
        // store goes.
        caseConfig.DetachFrame(page);
    }
}

TEST_F(ServerApiTest, UnreachableOrUntrustedServersCountAsFailures) {
    const struct {
        const char* name;
        std::string base;
        // Part of the expected error text. "onnect" leaves out the first letter so that both
        // "Connect" and "connect" match.
        const char* description;
    } cases[] = {
        {"refused", "https://127.0.0.1:1", "onnect"},
        {"untrusted certificate", vendor.UntrustedBase(), "certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vendor.Reset());
        TestTracker caseTracker;
        TestConfig caseConfig;
        KvTest::LogWatch caseLog;
        NoticeAnswer notice(wxID_CANCEL);
        // Stays in place until the notice appears, so that the first attempt and its five retries
        // run against the same bad address.
        setenv("KV_API_BASE", c.base.c_str(), 1);
        caseConfig.RequestDownloadURL(page);
        ASSERT_TRUE(PumpUntil([&] { return notice.shown == 1; }));
        vendor.ExportEnvironment();

        const std::string messages = caseLog.Messages();
        // Status 0 stands for having no HTTP answer at all. Six lines are one per attempt.
        EXPECT_EQ(Count(messages, ", status:0, RetryCount:"), 6u);
        EXPECT_NE(messages.find(c.description), std::string::npos) << messages;
        PumpUntil([&] { return Telemetry().size() >= 2; }, 5000);
        const auto events = Telemetry();
        ASSERT_EQ(Actions(events), (std::multiset<std::string>{"download", "install GotoWeb"}));
        const Json::Value& download = events[0]["$action"] == "download" ? events[0] : events[1];
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test; the error text after it is left open.
        EXPECT_EQ(download["$properties"]["action_error"].asString().rfind("status:0 error:", 0),
                  0u);
        caseConfig.DetachFrame(page);
    }
}

// Where the program may only fetch https, an http address or a redirect to one can never
// succeed: the requests are not retried, and the package address fails at once with its own
// code in the telemetry and the notice.
TEST_F(ServerApiTest, AddressesThatCanNeverBeFetchedFailAtOnce) {
    setenv("KV_HTTPS_ONLY", "1", 1);
    const struct {
        const char* name;
        std::string base;
        // The plain address is refused before anything is sent, giving 0. With the redirect, the
        // https request goes out and is recorded, but its http target is not fetched, giving 1.
        size_t recorded;  // requests the fixture saw per path
    } cases[] = {
        {"plain http", vendor.HttpBase(), 0},
        {"redirect to plain http", vendor.HttpsBase(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vendor.Reset());
        // Redirects to the same path on the plain address, so following one would add a request
        // under that path and break the count. The plain http case never gets as far as these
        // answers.
        for (const char* path : {kUrlPath, kChannelPath}) {
            const std::string target = vendor.HttpBase() + path;
            vendor.Script(path, {LocalVendor::Answer(302, "", 1, {{"Location", target}})});
        }
        TestTracker caseTracker;
        TestConfig caseConfig;
        KvTest::LogWatch caseLog;
        NoticeAnswer notice(wxID_CANCEL);
        setenv("KV_API_BASE", c.base.c_str(), 1);
        caseConfig.RequestChannelInfoByID(page);
        caseConfig.RequestDownloadURL(page);
        // Both requests have to end, in either order. The channel one is only logged, while the
        // package address one also brings up the notice.
        ASSERT_TRUE(PumpUntil([&] {
            return notice.shown == 1 &&
                   caseLog.Count("RequestChannelInfoByID refused for good, not retrying") == 1;
        }));
        vendor.ExportEnvironment();
        PumpUntil([&] { return !Telemetry().empty(); }, 5000);
        KvTest::PumpEvents(200);

        const std::string messages = caseLog.Messages();
        // The address named is the plain one in both cases, whether it was asked for directly or
        // came from the redirect.
        EXPECT_EQ(Count(messages,
                        "[ERROR] RequestDownloadURL refused for good, not retrying: "
                        "Refused " +
                            vendor.HttpBase() + kUrlPath),
                  1u)
            << messages;
        EXPECT_EQ(Count(messages, "Retrying"), 0u);
        EXPECT_EQ(Count(messages, "give it another go!(Error : 106)\n"), 1u);
        EXPECT_EQ(notice.shown, 1);
        EXPECT_EQ(vendor.Requests(kUrlPath).size(), c.recorded);
        EXPECT_EQ(vendor.Requests(kChannelPath).size(), c.recorded);
        // The failure, then the way to the web site that closing its notice takes.
        const auto events = Telemetry();
        ASSERT_EQ(events.size(), 2u);
        const auto failure =
            std::find_if(events.begin(), events.end(), [](const Json::Value& event) {
                return event["$properties"]["action_parameter0"] == "106";
            });
        // Must stop the test here, as the next line dereferences the iterator.
        ASSERT_NE(failure, events.end());
        EXPECT_EQ((*failure)["$properties"]["retry_count"], "0");
        caseConfig.DetachFrame(page);
    }
}

TEST_F(ServerApiTest, ChannelAnswersKeepAnEarlierSidAndRejectWhatIsNoObject) {
    const auto ok = [](const std::string& body) { return LocalVendor::Answer(200, body); };
    // Used up in order, one answer per request: five replies with status 200 for the loop, then
    // six failures for the last call.
    vendor.Script(kChannelPath,
                  {ok(R"({"data":{"first_name":"a","second_name":"b","source_sid":"S1"}})"),
                   ok(R"({"data":{"first_name":"c","second_name":"d","source_sid":""}})"),
                   ok(R"({"data":[1,2]})"), ok("not json"),
                   ok(R"({"data":)" + std::string(1001, '[') + std::string(1001, ']') + "}"),
                   LocalVendor::Answer(503, "busy", 6)});
    // The values after each of the five replies. The second one replaces both names but its empty
    // source_sid leaves S1 in place; the other three cannot be used and change nothing.
    const char* expected[][3] = {
        {"a", "b", "S1"}, {"c", "d", "S1"}, {"c", "d", "S1"}, {"c", "d", "S1"}, {"c", "d", "S1"}};
    for (const auto& e : expected) {
        // Success is logged even for replies that cannot be used, so waiting for the count to grow
        // tells that this round's reply has been handled.
        const size_t before = Count(log.Messages(), "request channelinfo success");
        config.RequestChannelInfoByID(page);
        ASSERT_TRUE(PumpUntil(
            [&] { return Count(log.Messages(), "request channelinfo success") > before; }));
        EXPECT_EQ(config.m_strChannel, e[0]);
        EXPECT_EQ(config.m_strSubChannel, e[1]);
        EXPECT_EQ(config.m_strSourceSid, e[2]);
    }
    EXPECT_TRUE(Logged("[DEBUG] Request channelinfo data is not object\n"));
    EXPECT_TRUE(Logged("[DEBUG] Failed to parse JSON: "));

    // Failing for good: five retries, then silence.
    config.RequestChannelInfoByID(page);
    // Five replies from the loop plus the first attempt and five retries. The pumping afterwards
    // would let a twelfth request show up.
    ASSERT_TRUE(PumpUntil([&] { return vendor.Requests(kChannelPath).size() == 11; }));
    KvTest::PumpEvents(300);
    EXPECT_EQ(vendor.Requests(kChannelPath).size(), 11u);
    EXPECT_TRUE(Logged("Retrying RequestChannelInfoByID (attempt 5/5) after 1000 ms"));
    // Losing the channel is not fatal: there is no notice, exit or telemetry, unlike with the
    // package address.
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(Telemetry().empty());
}

TEST_F(ServerApiTest, CountryAnswersWithoutAnIpChangeNothing) {
    int countryEvents = 0;
    page->Bind(EVT_COUNTRY_INFO, [&](wxCommandEvent&) { ++countryEvents; });
    const auto ok = [](const std::string& body) { return LocalVendor::Answer(200, body); };
    // Valid JSON without an ip, a body that has the text "ip" but is no JSON, and a proper ip
    // under an error status, which must not be taken over.
    vendor.Script(kCountryPath, {ok(R"({"data":{"country":"FI"}})"), ok("ip: not json"),
                                 LocalVendor::Answer(500, R"({"data":{"ip":"10.0.0.1"}})")});
    for (int i = 0; i < 3; ++i) {
        // Each country request is expected to add two of these lines, so the wait ends only after
        // the second one; counting from the current total keeps the rounds apart.
        const size_t before = Count(log.Messages(), "OnHandleWebRequest respond id:6");
        config.RequestCountryInfo(page);
        ASSERT_TRUE(PumpUntil([&] {
            return Count(log.Messages(), "OnHandleWebRequest respond id:6") >= before + 2;
        }));
    }
    KvTest::PumpEvents(100);
    EXPECT_EQ(countryEvents, 0);
    EXPECT_TRUE(config.m_strClientIP.empty());
    EXPECT_TRUE(Logged(
        "[DEBUG] request CountryInfo fail: Error: Internal Server Error (500) , status:500"));
    // One request per round: the one answered with status 500 is not retried.
    EXPECT_EQ(vendor.Requests(kCountryPath).size(), 3u);
}

}  // namespace
