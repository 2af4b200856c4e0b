/*
 * Drives the downloader against a local server and checks the file, the events posted to the page,
 * the requests the server saw and the log. Real files go through nginx and are checked in its
 * access log; faulty answers are scripted per path on a fixture that records its requests. Most
 * tests start a download, pump the event loop until success or failure is posted, then compare.
 * Timings are scaled down for the whole process, and the expected checksum lives in a singleton,
 * so the test fixture sets both before each test and puts them back afterwards.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DownloadTestKit.h"
#include "base/KvCommon.h"
#include "base/KvTimings.h"
#include "common/ChildProcess.h"
#include "common/LocalVendor.h"
#include "common/LogWatch.h"
#include "common/TempFolder.h"
#include "common/TestData.h"
#include "common/TestMain.h"
#include "download/Downloader.h"
#include "download/ResumeValidator.h"
#include "filemanager/ConfigManager.h"
#include "net/KvWebRequestEvent.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

constexpr int kWaitMs = 30000;
// 50 ms ticks and 100 ms retry waits: quick, yet loopback transfers stay far above the
// watchdog's 51200 bytes per tick.
constexpr double kTimeScale = 0.05;
// 10 ms ticks for the watchdog's 61 slow ticks.
constexpr double kWatchdogScale = 0.01;
constexpr size_t kMiB = 1024 * 1024;

// Returns the digest in lower case, high half of each byte first, so 0x3f becomes "3f" and the 16
// bytes of an MD5 give 32 characters. The case matters: the checksum test expects the same digest
// in capitals to be rejected.
std::string Md5Hex(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[md[i] >> 4];
        hex += digits[md[i] & 15];
    }
    return hex;
}

// The range is open-ended and starts at the first missing byte: with 11 bytes on disk (0 to 10) it
// is "bytes=11-".
std::string RangeFrom(size_t offset) {
    return "bytes=" + std::to_string(offset) + "-";
}

// The vendor is shared by all tests and reset before each, while the folder and the package path
// are new for each test. The folder is declared before the path because members are initialised in
// that order and the path is built from it.
class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vendor.Started());
        ASSERT_TRUE(vendor.Reset());
        vendor.ExportEnvironment();
        // nginx's log still holds earlier tests' entries, so its length now marks where this
        // test's entries begin.
        accessSeen = vendor.AccessLog().size();
        KvTimings::SetScale(kTimeScale);
        ConfigManager::GetInstance()->SetMD5("");
    }

    void TearDown() override {
        // The environment belongs to the process: left set, this would make later downloads over
        // plain http fail. TearDown also runs after a failed assertion, so the reset belongs here
        // and not at the end of the test.
        unsetenv("KV_HTTPS_ONLY");
        ConfigManager::GetInstance()->SetMD5("");
        KvTimings::SetScale(1.0);
    }

    // Starts a download and runs events until it has posted its outcome.
    bool Run(Downloader& downloader, DownloadSink& sink, const std::string& url) {
        // False means the start was refused or no outcome came in time. A posted failure still
        // returns true, so callers have to look at the sink to learn which outcome it was.
        if (!downloader.StartDownload(wxString::FromUTF8(url), wxString::FromUTF8(savePath),
                                      &sink)) {
            return false;
        }
        return PumpUntil([&] { return sink.Finished(); }, kWaitMs);
    }

    // nginx's log entries of this test for one served file, once there are count of them.
    std::vector<Json::Value> AccessFor(const std::string& name, size_t count) {
        std::vector<Json::Value> entries;
        PumpUntil(
            [&] {
                // Each poll reads the log from the same starting point again, so entries found by
                // the previous poll must go or they would be counted twice.
                entries.clear();
                const std::vector<Json::Value> log = vendor.AccessLog();
                for (size_t i = accessSeen; i < log.size(); ++i) {
                    if (log[i]["uri"].asString() == "/files/" + name) {
                        entries.push_back(log[i]);
                    }
                }
                return entries.size() >= count;
            },
            5000);
        // After five seconds this returns whatever was found, which can be fewer than count, and a
        // poll can also find more. Callers therefore check the size before they index.
        return entries;
    }

    // A partial file this download wrote from url earlier (without a validator).
    void PlantPartial(const std::string& bytes, const std::string& url) {
        // File and record belong together: a file without a record, or with a record naming
        // another address, is started over instead of continued.
        TempFolder::WriteFile(savePath, bytes);
        ResumeValidator::Save(wxString::FromUTF8(savePath), wxString::FromUTF8(url), WebResponse());
    }

    // One entry per request in the order they came, empty for a request without a Range, so a
    // comparison with the expected list also checks the number of attempts.
    std::vector<std::string> RangesAsked(const std::string& path) const {
        std::vector<std::string> ranges;
        for (const LocalVendor::Request& request : vendor.Requests(path)) {
            ranges.push_back(request.Header("Range"));
        }
        return ranges;
    }

    LocalVendor& vendor = LocalVendor::Shared();
    size_t accessSeen = 0;  // nginx's log entries from before this test
    TempFolder folder;
    const std::string savePath = folder / "package.exe";
};

// The page sees a rising percent of the whole file, one 100 % event, then success.
void ExpectOrderlyEnd(const DownloadSink& sink, int floorPercent) {
    const auto& events = sink.Events();
    // Keeps the size() - 2 below from wrapping around. A failed ASSERT here returns from this
    // helper only; the calling test goes on.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().type, EVT_DOWNLOAD_SUCCESS);
    EXPECT_EQ(events[events.size() - 2].type, EVT_DOWNLOAD_PROGRESS);
    EXPECT_EQ(events[events.size() - 2].percent, 100);
    const std::vector<int> percents = sink.Percents();
    EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 1);
    // Sorted allows repeats, so the same percent may be posted twice, but it may never fall back.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.front(), floorPercent);
    for (const auto& event : events) {
        EXPECT_GE(event.extra, 0);
    }
}

TEST_F(DownloaderTest, ResumesFromWhatIsOnDiskAndEndsWithOneFullProgressBeforeSuccess) {
    const std::string content = RandomBytes(3 * kMiB + 5);
    const size_t none = std::string::npos;
    struct Case {
        const char* name;
        bool https;
        size_t present;  // bytes already on disk, none for no file
        const char* range;
        int status;
    };
    // Kept in a variable because the case table stores only a pointer to its characters.
    const std::string half = RangeFrom(content.size() / 2);
    const Case cases[] = {
        {"no file, over https", true, none, "", 200},
        {"empty file", false, 0, "bytes=0-", 206},
        {"half the file", false, content.size() / 2, half.c_str(), 206},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "resume-" + std::to_string(index++) + ".bin";
        Serve(vendor, name, content);
        const std::string base = c.https ? vendor.HttpsBase() : vendor.HttpBase();
        const std::string url = base + "/files/" + name;
        // With no file wanted, this still writes the record and only the file is removed below.
        // That shows a record alone does not make the downloader ask for a range.
        PlantPartial(content.substr(0, c.present == none ? 0 : c.present), url);
        if (c.present == none) {
            unlink(savePath.c_str());
        }

        DownloadSink sink;
        // The last argument is the number of parts. With one part each attempt makes a single
        // request, which keeps the access log easy to compare.
        Downloader downloader("", "", 1);
        ASSERT_TRUE(Run(downloader, sink, url));
        EXPECT_TRUE(sink.Failures().empty());
        EXPECT_TRUE(FileHolds(savePath, content));
        const auto access = AccessFor(name, 1);
        ASSERT_EQ(access.size(), 1u);
        EXPECT_EQ(access[0]["range"].asString(), c.range);
        EXPECT_EQ(access[0]["status"].asInt(), c.status);
        // The first percent must already count what was on disk. Half of 3145733 bytes is 1572866,
        // and 157286600 / 3145733 rounds down to 49, so the floor is 49 and not 50.
        ExpectOrderlyEnd(sink, c.present == none ? 0 : int(c.present * 100 / content.size()));
        // The record only serves to continue a partial file, so it must be gone once the package
        // is complete.
        EXPECT_FALSE(TempFolder::Exists(ResumeValidator::PathFor(savePath).utf8_string()));
    }
}

TEST_F(DownloaderTest, ProgressOfAResumedTransferCountsTheBytesAlreadyOnDisk) {
    const std::string content = RandomBytes(kMiB);
    // This leaves 524288 bytes to fetch. In pieces of 32 KiB every 25 ms that makes 16 pieces and
    // about 400 ms, or eight ticks of 50 ms in which progress can be posted.
    const size_t present = content.size() / 2;
    PlantPartial(content.substr(0, present), vendor.FixtureBase() + "/resumed");
    // Dripped over several ticks, so progress is seen part way.
    vendor.Script("/resumed", {Dripping(RangeBody(content, present), 32 * 1024, 25)});

    DownloadSink sink;
    Downloader downloader("", "", 1);
    ASSERT_TRUE(Run(downloader, sink, vendor.FixtureBase() + "/resumed"));
    EXPECT_TRUE(FileHolds(savePath, content));
    EXPECT_EQ(RangesAsked("/resumed"), std::vector<std::string>{RangeFrom(present)});
    ExpectOrderlyEnd(sink, 50);
    const std::vector<int> percents = sink.Percents();
    // A value strictly between 50 and 100 shows that progress moved on from the resumed half
    // during the transfer and did not just jump from the start to the end.
    EXPECT_TRUE(
        std::any_of(percents.begin(), percents.end(), [](int p) { return p > 50 && p < 100; }));
}

TEST_F(DownloaderTest, CompleteFileIsDeletedOn416AndFetchedAnew) {
    const std::string content = RandomBytes(kMiB + 3, 7);
    PlantPartial(content, Serve(vendor, "complete.bin", content));
    LogWatch log;

    DownloadSink sink;
    Downloader downloader("", "", 1);
    ASSERT_TRUE(Run(downloader, sink, vendor.HttpBase() + "/files/complete.bin"));
    EXPECT_EQ(sink.Successes(), 1);
    EXPECT_TRUE(FileHolds(savePath, content));
    const auto access = AccessFor("complete.bin", 2);
    ASSERT_EQ(access.size(), 2u);
    // The file on disk has all 1048579 bytes, so the request starts one past the last byte. The
    // server has nothing there and answers 416.
    EXPECT_EQ(access[0]["range"].asString(), RangeFrom(content.size()));
    EXPECT_EQ(access[0]["status"].asInt(), 416);
    // The second request has no Range because the file was deleted first; keeping it would bring
    // the same 416 again.
    EXPECT_EQ(access[1]["range"].asString(), "");
    EXPECT_EQ(access[1]["status"].asInt(), 200);
    // Starting anew goes through the ordinary retry path and uses up one attempt. The number after
    // the slash is not the retry limit: the next test sees attempt 3/1.
    EXPECT_EQ(log.Count("Retrying download (attempt 1/1) after error 207"), 1);
}

TEST_F(DownloaderTest, RetryableFailuresAreRetriedThreeTimesThenReportedOnce) {
    const std::string content = RandomBytes(64 * 1024, 3);
    LocalVendor::Step busy;
    busy.status = 503;
    busy.body = "busy";
    LocalVendor::Step noRange = busy;
    // Answers 416 to requests that carried no Range, so there is no finished file to delete and no
    // range to drop. It must end as a plain HTTP error after the usual retries.
    noRange.status = 416;
    struct Case {
        const char* name;
        std::vector<LocalVendor::Step> script;  // empty: nobody listens
        long code;
        std::string left;  // what stays on disk
    };
    const Case cases[] = {
        {"503 run", {busy, busy, busy, busy}, ServerUnavailable, ""},
        {"416 without Range", {noRange, noRange, noRange, noRange}, HttpError, ""},
        // Each cut body restarts the file, so it never grows past one cut's worth.
        {"bodies cut, Range ignored", std::vector<LocalVendor::Step>(4, WholeBody(content, 1000)),
         HttpError, content.substr(0, 1000)},
        {"connection refused", {}, ServerStatusError, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(savePath.c_str());
        const std::string path = "/fail-" + std::to_string(index++);
        std::string url = vendor.FixtureBase() + path;
        if (c.script.empty()) {
            url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + path;
        } else {
            vendor.Script(path, c.script);
        }
        LogWatch log;
        DownloadSink sink;
        Downloader downloader("", "", 1);
        ASSERT_TRUE(Run(downloader, sink, url));

        // Comparing the whole list shows that the page hears of the failure once, after the last
        // attempt, and not once per attempt.
        EXPECT_EQ(sink.Failures(), std::vector<long>{c.code});
        EXPECT_EQ(sink.Successes(), 0);
        const std::string code = std::to_string(c.code);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            EXPECT_EQ(log.Count("Retrying download (attempt " + std::to_string(attempt) +
                                "/1) after error " + code),
                      1);
        }
        EXPECT_EQ(log.Count("(attempt 4/1)"), 0);
        EXPECT_EQ(log.Count("Download failed after 3 retries. ErrorCode: " + code), 1);
        if (!c.script.empty()) {
            // The first request and three retries make four. The refused connection has no server
            // that could count, so only the log speaks for it.
            EXPECT_EQ(vendor.Requests(path).size(), 4u);
        }
        // FileHolds fails on a missing file, so every case has to leave one at the package's path,
        // even where nobody answered.
        EXPECT_TRUE(FileHolds(savePath, c.left));
    }
}

// The wait before the next attempt leaves the event loop running, and a stop during it is the
// end: the next attempt never starts.
TEST_F(DownloaderTest, TheWaitBeforeARetryRunsOnTheEventLoopAndAStopEndsIt) {
    // The wait is 100 ms at the usual scale of 0.05, so at 0.5 it is one second: long enough for
    // the test to act within it.
    KvTimings::SetScale(0.5);  // a second of waiting
    LocalVendor::Step busy;
    busy.status = 503;
    busy.body = "busy";
    vendor.Script("/busy-once", {busy, WholeBody(RandomBytes(64 * 1024, 4))});
    LogWatch log;
    // What the next attempt logs first: the empty file the refused one left is not continued.
    const std::string nextAttempt = "is no partial download of";

    DownloadSink sink;
    Downloader downloader("", "", 1);
    ASSERT_TRUE(downloader.StartDownload(vendor.FixtureBase() + "/busy-once", savePath, &sink));
    ASSERT_TRUE(
        PumpUntil([&] { return log.Count("Retrying download (attempt 1/1)") == 1; }, kWaitMs));
    // The retry has been announced but must not have begun. If the wait blocked the event loop,
    // the pump could return only after the next attempt had started.
    EXPECT_EQ(log.Count(nextAttempt), 0) << "the wait held the event loop up";
    downloader.StopDownload();
    // Longer than the one second of waiting, so a retry that survived the stop would show up in
    // the log and in the requests.
    PumpEvents(1500);
    EXPECT_EQ(log.Count(nextAttempt), 0);
    EXPECT_EQ(vendor.Requests("/busy-once").size(), 1u);
    // Nothing was posted at all: a 503 that will be retried is not reported to the page, and
    // neither is the stop.
    EXPECT_TRUE(sink.Events().empty());
}

TEST_F(DownloaderTest, BrokenTransfersEndInTheServersExactFile) {
    const std::string content = RandomBytes(kMiB, 11);
    LocalVendor::Step busy;
    busy.status = 503;
    // The last answer drips over several ticks: completion must wait for the whole file.
    auto last = [&](LocalVendor::Step step) { return Dripping(step, 64 * 1024, 20); };
    struct Case {
        const char* name;
        const char* present;  // on disk before the start; null for no file
        std::vector<LocalVendor::Step> script;
        std::vector<std::string> ranges;
    };
    // In the second case the cuts add up: 0 bytes, then 524288, then 524287 more make 1048575, and
    // the last answer brings the one missing byte. Three cuts use all three retries. An attempt
    // cut before any byte has still seen a proper answer, so the next one asks for "bytes=0-",
    // while after a 503 no Range is sent.
    const Case cases[] = {
        {"cut once",
         nullptr,
         {WholeBody(content, 300000), last(RangeBody(content, 300000))},
         {"", RangeFrom(300000)}},
        {"cut three times, first before any byte",
         nullptr,
         {WholeBody(content, 0), RangeBody(content, 0, 524288), RangeBody(content, 524288, 524287),
          last(RangeBody(content, 1048575))},
         {"", RangeFrom(0), RangeFrom(524288), RangeFrom(1048575)}},
        // No answer said what the empty file is, so it is not continued.
        {"503 run", nullptr, {busy, busy, last(WholeBody(content))}, {"", "", ""}},
        {"server ignores Range", "stale bytes", {last(WholeBody(content))}, {RangeFrom(11)}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(savePath.c_str());
        const std::string path = "/broken-" + std::to_string(index++);
        if (c.present) {
            PlantPartial(c.present, vendor.FixtureBase() + path);
        }
        // Answers are given in script order, one per request, so the script must hold exactly as
        // many as the attempts expected.
        vendor.Script(path, c.script);
        LogWatch log;
        DownloadSink sink;
        Downloader downloader("", "", 1);
        ASSERT_TRUE(Run(downloader, sink, vendor.FixtureBase() + path));

        EXPECT_EQ(sink.Successes(), 1);
        EXPECT_TRUE(sink.Failures().empty());
        EXPECT_TRUE(FileHolds(savePath, content));
        EXPECT_EQ(RangesAsked(path), c.ranges);
        // The script holds the first attempt as well, so four answers mean a retry count of 3.
        EXPECT_EQ(log.Count("retry count:" + std::to_string(c.script.size() - 1)), 1);
    }
}

// Answers and files that cannot continue the file on disk: the package still ends up whole,
// exactly the server's, or the download fails; never a spliced file.
TEST_F(DownloaderTest, WhatCannotContinueTheFileStartsItOver) {
    const std::string content = RandomBytes(600000, 31);
    const size_t present = 200000;
    // Made from another seed, so if these bytes were kept and continued, the result would have the
    // right length but the wrong content.
    const std::string stale = RandomBytes(present, 32);  // not the package's first bytes
    LocalVendor::Step fromZero = RangeBody(content, 0);
    // Starts at byte 100 when 200000 was asked for. Appending it would splice the file, so the
    // downloader has to drop what it has and ask again without a Range.
    LocalVendor::Step elsewhere = RangeBody(content, 100);
    LocalVendor::Step endless = RangeBody(content, present);
    // Turned off so that the header set next is the length the client sees. Its value is the
    // largest signed 64-bit number, so adding the 200000 bytes on disk to it would overflow.
    endless.noLength = true;
    endless.headers["Content-Length"] = "9223372036854775807";
    LocalVendor::Step chunked = WholeBody(content);
    chunked.noLength = true;
    const std::string prefix = content.substr(0, present);
    const std::string self = "self";
    struct Case {
        const char* name;
        const std::string* planted;  // on disk before the start; null: no file
        std::string recordedFrom;    // path whose address the file's record names; "": none
        std::vector<LocalVendor::Step> script;
        std::vector<std::string> ranges;
        const char* logged;
    };
    // A 206 from byte 0 needs no second request: it carries the whole file, so it replaces the
    // stale bytes directly. After the impossible length the same range is asked again, because the
    // bytes on disk were not in doubt.
    const Case cases[] = {
        {"206 from byte 0", &stale, self, {fromZero}, {RangeFrom(present)}, "starting over"},
        {"206 from another byte",
         &prefix,
         self,
         {elsewhere, WholeBody(content)},
         {RangeFrom(present), ""},
         "Content-Range \"bytes 100-"},
        {"file of another address", &stale, "/other", {WholeBody(content)}, {""}, "starting over"},
        {"file without a record", &stale, "", {WholeBody(content)}, {""}, "starting over"},
        {"length past any file",
         &prefix,
         self,
         {endless, RangeBody(content, present)},
         {RangeFrom(present), RangeFrom(present)},
         "Announced length out of range: 9223372036854775807"},
        {"body without a length", nullptr, "", {chunked}, {""}, "retry count:0"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/restart-" + std::to_string(index++);
        const std::string url = vendor.FixtureBase() + path;
        unlink(savePath.c_str());
        // Without this a record from the case before could remain and the cases that need a file
        // without one would not test that.
        ResumeValidator::Remove(wxString::FromUTF8(savePath));
        if (c.planted) {
            // Needed for the case without a record. Where a record is wanted, the step below
            // writes the same bytes again together with it.
            TempFolder::WriteFile(savePath, *c.planted);
        }
        if (!c.recordedFrom.empty()) {
            PlantPartial(*c.planted,
                         vendor.FixtureBase() + (c.recordedFrom == self ? path : c.recordedFrom));
        }
        vendor.Script(path, c.script);
        LogWatch log;
        DownloadSink sink;
        Downloader downloader("", "", 1);
        ASSERT_TRUE(Run(downloader, sink, url));

        EXPECT_EQ(sink.Successes(), 1);
        EXPECT_TRUE(FileHolds(savePath, content));
        EXPECT_EQ(RangesAsked(path), c.ranges);
        // The outcome alone would not tell which check rejected the answer, so each case also
        // names the message it must cause, exactly once.
        EXPECT_EQ(log.Count(c.logged), 1) << log.Messages();
    }
}

// A 206 answer counts only for the bytes its Content-Range names, only when they continue the
// file on disk, and the package is done only once it is the whole file the answers announce.
TEST_F(DownloaderTest, PartialAnswersNeverPassForTheWholeFile) {
    const std::string content = RandomBytes(625504, 41);
    const std::string tail = RandomBytes(4096, 42);  // what a longer file would go on with
    const size_t present = 200000;
    // Announces a file of 625504 bytes but honestly carries only the first 100000. Its length and
    // range agree, so only the total shows that more is to come.
    const LocalVendor::Step shortPart = Part(content.substr(0, 100000), "bytes 0-99999/625504");
    // The range names 625503 - 200000 + 1 = 425504 bytes, but the body has all 625504. Without a
    // length to compare beforehand, the excess can only be noticed while the body arrives.
    LocalVendor::Step overlong = Part(content, "bytes 200000-625503/625504");
    overlong.noLength = true;
    struct Case {
        const char* name;
        bool resume;  // the first 200000 bytes are on disk, from this address
        std::vector<LocalVendor::Step> script;
        std::vector<std::string> ranges;
        std::string expected;  // the package downloaded; empty: the download fails
        const char* logged;
    };
    // In the second case each retry asks from 100000 and gets bytes 0 to 99999 again, so the file
    // never grows and the attempts run out. In the fifth, the new total is 625504 + 4096 = 629600,
    // and one more request brings the tail. In the last, the first answer had announced 625504, so
    // a later total of 629600 means another file and everything is fetched anew.
    const Case cases[] = {
        {"fresh download answered with a short part",
         false,
         {shortPart, RangeBody(content, 100000)},
         {"", RangeFrom(100000)},
         content,
         "Server sent 100000 of 625504 bytes, asking for the rest"},
        {"fresh download answered only with short parts",
         false,
         std::vector<LocalVendor::Step>(4, shortPart),
         {"", RangeFrom(100000), RangeFrom(100000), RangeFrom(100000)},
         "",
         "Download failed after 3 retries. ErrorCode: 208"},
        {"resume answered with the whole file under the range of its end",
         true,
         {Part(content, "bytes 200000-625503/625504"), WholeBody(content)},
         {RangeFrom(present), ""},
         content,
         "Content-Range \"bytes 200000-625503/625504\" with Content-Length 625504"},
        {"resume answered past its range without a length",
         true,
         {overlong, WholeBody(content)},
         {RangeFrom(present), ""},
         content,
         "Server sent more than the 425504 bytes it announced"},
        {"resume naming a longer file",
         true,
         {Part(content.substr(present), "bytes 200000-625503/629600"),
          Part(tail, "bytes 625504-629599/629600")},
         {RangeFrom(present), RangeFrom(content.size())},
         content + tail,
         "Server sent 625504 of 629600 bytes, asking for the rest"},
        {"cut, then resumed in a file of another length",
         false,
         {WholeBody(content, present),
          Part(content.substr(present) + tail, "bytes 200000-629599/629600"), WholeBody(content)},
         {"", RangeFrom(present), ""},
         content,
         "after a file of 625504 bytes"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/part-" + std::to_string(index++);
        const std::string url = vendor.FixtureBase() + path;
        unlink(savePath.c_str());
        ResumeValidator::Remove(wxString::FromUTF8(savePath));
        // Only these cases start with a file and a record; the others must send their first
        // request without a Range.
        if (c.resume) {
            PlantPartial(content.substr(0, present), url);
        }
        vendor.Script(path, c.script);
        LogWatch log;
        DownloadSink sink;
        Downloader downloader("", "", 1);
        ASSERT_TRUE(Run(downloader, sink, url));

        EXPECT_EQ(RangesAsked(path), c.ranges);
        EXPECT_EQ(log.Count(c.logged), 1) << log.Messages();
        const std::vector<int> percents = sink.Percents();
        if (c.expected.empty()) {
            EXPECT_EQ(sink.Successes(), 0);
            EXPECT_EQ(sink.Failures(), std::vector<long>{DownloadInterrupted});
            // Percent is measured against the announced whole: 100000 of 625504 bytes is 15
            // percent, so a short part that arrived completely must not show as 100.
            EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 0);
        } else {
            EXPECT_EQ(sink.Successes(), 1);
            EXPECT_TRUE(sink.Failures().empty());
            EXPECT_TRUE(FileHolds(savePath, c.expected));
            EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 1);
        }
    }
}

// A write that does not fit (here a file size limit, as on a full disk) ends the download at
// once: it is never retried.
TEST_F(DownloaderTest, AWriteThatFailsEndsTheDownloadWithoutRetries) {
    const std::string url = Serve(vendor, "no-room.bin", RandomBytes(2 * kMiB, 51));
    // The child gets its own temporary folder, so the log read below holds this one download and
    // nothing from the test process.
    TempFolder childTmp;
    const long long limit = 100000;
    // A file size limit applies to a whole process, so the download runs in a child; set here, it
    // would hit the test's own files and logs too.
    ChildProcess child(
        {std::string(KV_BIN_DIR) + "/tests/kv_download_tool", url, savePath, std::to_string(limit)},
        {{"TMPDIR", childTmp.Path()}});
    // The tool's exit status is the download's error code, so it can be compared with the enum
    // directly.
    ASSERT_EQ(child.Wait(kWaitMs), WriteFileFailed);

    const std::string childLog = TempFolder::ReadFile(
        childTmp / ("pilvo-" + std::to_string(geteuid()) + "/PilvoInstaller_log.txt"));
    auto count = [&](const std::string& needle) {
        int n = 0;
        // Counts occurrences by searching on from one past the last match, which ends when find
        // returns npos.
        for (size_t at = childLog.find(needle); at != std::string::npos;
             at = childLog.find(needle, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("Download fail! ErrorCode: 204 (Failed to write file), RetryCount: 0"), 1)
        << childLog;
    EXPECT_EQ(count("Retrying download"), 0);
    EXPECT_EQ(count("Download failed after 0 retries. ErrorCode: 204"), 1);
    // What did fit may stay on disk, but nothing may lie past the limit.
    EXPECT_LE(TempFolder::ReadFile(savePath).size(), static_cast<size_t>(limit));
    EXPECT_EQ(AccessFor("no-room.bin", 1).size(), 1u);
}

// Where the program may only fetch https, an http address or a redirect to one can never
// succeed: it fails at once with its own code, without retries or their waits.
TEST_F(DownloaderTest, AddressesThatCanNeverBeFetchedFailAtOnce) {
    setenv("KV_HTTPS_ONLY", "1", 1);
    // Serve returns an address on the plain http base, which serves both as the refused address
    // and as the target of the redirect.
    const std::string plain = Serve(vendor, "plain.bin", RandomBytes(1000, 61));
    const struct {
        const char* name;
        std::string url;
        size_t recorded;  // requests the fixture saw
    } cases[] = {
        {"plain http", plain, 0},
        {"redirect to plain http", vendor.HttpsBase() + "/hop", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vendor.Reset());
        // The hop itself is reached over https, so it is fetched and recorded once. Only its
        // Location is plain http, and the refusal must come when that is followed.
        vendor.Script("/hop", {LocalVendor::Answer(302, "", 1, {{"Location", plain}})});
        LogWatch log;
        DownloadSink sink;
        Downloader downloader("", "", 1);
        ASSERT_TRUE(Run(downloader, sink, c.url));

        // The page gets the code for a refused address, 106 in the log, and not the one for a
        // connection that failed.
        EXPECT_EQ(sink.Failures(), std::vector<long>{AddressRefused});
        EXPECT_EQ(log.Count("Download refused for good, not retrying: Refused " + plain +
                            ": only https addresses are allowed"),
                  1)
            << log.Messages();
        EXPECT_EQ(log.Count("Retrying download"), 0);
        EXPECT_EQ(log.Count("Download failed after 0 retries. ErrorCode: 106"), 1);
        EXPECT_EQ(vendor.Requests("/hop").size(), c.recorded);
    }
}

TEST_F(DownloaderTest, StoppedDownloadResumesOnlyWhileThePackageIsUnchanged) {
    // Large enough to come in several data events: the stop is made in the second, and the file
    // must still be partial by then.
    const std::string first = RandomBytes(8 * kMiB, 21);
    // Differs in both content and length, so a resume that mixed the two packages could not pass
    // the comparison below.
    const std::string second = RandomBytes(8 * kMiB + 4096, 22);
    struct Case {
        const char* name;
        bool replace;
        int status;
    };
    const Case cases[] = {{"unchanged", false, 206}, {"replaced", true, 200}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(savePath.c_str());
        const std::string name = "replaced-" + std::to_string(index++) + ".bin";
        const std::string url = Serve(vendor, name, first);

        DownloadSink sink;
        Downloader downloader("", "", 1);
        ASSERT_TRUE(downloader.StartDownload(url, savePath, &sink));
        // Bound after the downloader's own handler, so it runs first: the first block is
        // written, the second never is.
        int dataEvents = 0;
        sink.Bind(EVT_WEBREQUEST_DATA, [&](KvWebRequestEvent& event) {
            if (++dataEvents == 2) {
                downloader.StopDownload();
            }
            // Passed on even after the stop, so the downloader's own handler still sees this block
            // and has to ignore it.
            event.Skip();
        });
        ASSERT_TRUE(PumpUntil([&] { return dataEvents >= 2; }, kWaitMs));
        const size_t postedBeforeStop = sink.Events().size();
        // Gives events that were already queued at the stop time to arrive. None may reach the
        // page, and a stop counts neither as success nor as failure.
        PumpEvents(300);
        EXPECT_EQ(sink.Events().size(), postedBeforeStop);
        EXPECT_EQ(sink.Failures().size() + sink.Successes(), 0u);
        const std::string partial = TempFolder::ReadFile(savePath);
        ASSERT_GT(partial.size(), 0u);
        ASSERT_LT(partial.size(), first.size());
        // The partial file must be an exact beginning of the package, or the resume would continue
        // from wrong bytes.
        EXPECT_EQ(partial, first.substr(0, partial.size()));
        // The record has to outlive the stop, since the next start needs it to continue the file.
        EXPECT_TRUE(TempFolder::Exists(ResumeValidator::PathFor(savePath).utf8_string()));

        if (c.replace) {
            Serve(vendor, name, second);
        }
        // A new sink separates the second run's events from the first's. The same downloader is
        // used again, so a stop must leave it ready for another start.
        DownloadSink again;
        ASSERT_TRUE(Run(downloader, again, url));
        EXPECT_EQ(again.Successes(), 1);
        EXPECT_TRUE(FileHolds(savePath, c.replace ? second : first));
        const auto access = AccessFor(name, 2);
        ASSERT_EQ(access.size(), 2u);
        // The range is asked for in both cases. The server's status tells them apart: 206
        // continues the file, while 200 sends the replaced package from its beginning.
        EXPECT_EQ(access[1]["range"].asString(), RangeFrom(partial.size()));
        EXPECT_EQ(access[1]["status"].asInt(), c.status);
        EXPECT_FALSE(TempFolder::Exists(ResumeValidator::PathFor(savePath).utf8_string()));
    }
}

TEST_F(DownloaderTest, TransferThatStaysSlowFailsEveryAttemptAfterSixtyOneTicks) {
    KvTimings::SetScale(kWatchdogScale);
    // One byte every 50 ms would take well over an hour for 100000 bytes. At 10 ms per tick the
    // watchdog gives up after 61 slow ticks, about 610 ms.
    LocalVendor::Step drip = Dripping(WholeBody(RandomBytes(100000, 5)), 1, 50);
    // The same answer serves the first attempt and the three retries, which is why the slow
    // message is expected four times.
    drip.repeat = 4;
    vendor.Script("/drip", {drip});
    LogWatch log;

    DownloadSink sink;
    Downloader downloader("", "", 1);
    ASSERT_TRUE(Run(downloader, sink, vendor.FixtureBase() + "/drip"));
    EXPECT_EQ(sink.Failures(), std::vector<long>{NetworkTooSlow});
    EXPECT_EQ(log.Count("Slow Internet speed than 10s"), 4);
    EXPECT_EQ(log.Count("Download failed after 3 retries. ErrorCode: 205"), 1);
}

TEST_F(DownloaderTest, SlowAttemptLeavesNothingThatFailsTheNextOne) {
    KvTimings::SetScale(kWatchdogScale);
    const std::string content = RandomBytes(300000, 6);
    LocalVendor::Step late = WholeBody(content);
    // Four ticks of 10 ms pass without bytes. That is far below 61, but enough to fail this
    // attempt if the slow ticks counted in the first one were carried over.
    late.delayMs = 40;  // a few ticks without bytes before the body
    vendor.Script("/slow-then-fast", {Dripping(WholeBody(content), 1, 50), late});
    LogWatch log;

    DownloadSink sink;
    Downloader downloader("", "", 1);
    ASSERT_TRUE(Run(downloader, sink, vendor.FixtureBase() + "/slow-then-fast"));
    EXPECT_EQ(sink.Successes(), 1);
    // The second answer is the whole body, so the few bytes the slow attempt wrote must be
    // replaced and not added to.
    EXPECT_TRUE(FileHolds(savePath, content));
    EXPECT_EQ(log.Count("Slow Internet speed than 10s"), 1);
    EXPECT_EQ(log.Count("retry count:1"), 1);
}

// A link planted at the package's name is not followed: its target stays as it was.
TEST_F(DownloaderTest, APlantedLinkIsNeverWrittenThrough) {
    const std::string url = Serve(vendor, "linked.bin", RandomBytes(kMiB, 8));
    TempFolder other;
    const std::string victim = other / "victim";
    TempFolder::WriteFile(victim, "keep");
    PlantPartial("", url);  // a record that names it, so it would be continued
    ASSERT_EQ(unlink(savePath.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), savePath.c_str()), 0);
    LogWatch log;

    DownloadSink sink;
    Downloader downloader("", "", 1);
    // Opening the file fails inside the start, so it returns false and the failure is posted as
    // well. Run would return at the refused start without pumping, so the events are pumped here
    // by hand.
    EXPECT_FALSE(downloader.StartDownload(url, savePath, &sink));
    PumpUntil([&] { return sink.Finished(); }, kWaitMs);
    EXPECT_EQ(sink.Failures(), std::vector<long>{OpenFileFailed});
    // ELOOP is what open reports for a link it was told not to follow. The line end in the search
    // text keeps a longer number that begins with the same digits from matching.
    EXPECT_EQ(log.Count("Details: File open fail:" + std::to_string(ELOOP) + "\n"), 1);
    EXPECT_EQ(TempFolder::ReadFile(victim), "keep");
}

TEST_F(DownloaderTest, ChecksumDecidesSuccessAndAMismatchIsNeverRetried) {
    const std::string content = RandomBytes(2 * kMiB + 1, 9);
    const std::string md5 = Md5Hex(content);
    struct Case {
        const char* name;
        std::string expected;
        bool passes;
    };
    // The comparison is exact: the computed digest is in lower case, so the same digest in
    // capitals is a mismatch.
    const Case cases[] = {
        {"same digest", md5, true},
        {"same digest in capitals", wxString(md5).Upper().utf8_string(), false},
        {"other digest", Md5Hex("other"), false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(savePath.c_str());
        const std::string name = "md5-" + std::to_string(index++) + ".bin";
        const std::string url = Serve(vendor, name, content);
        // The expected digest is read from the singleton and not passed to the downloader, so it
        // has to be set before the start.
        ConfigManager::GetInstance()->SetMD5(c.expected);
        LogWatch log;

        DownloadSink sink;
        Downloader downloader("", "", 1);
        ASSERT_TRUE(Run(downloader, sink, url));
        EXPECT_EQ(log.Count("CheckMD5 Md5:" + md5 +
                            " downloadFile len:" + std::to_string(content.size())),
                  1);
        if (c.passes) {
            ExpectOrderlyEnd(sink, 0);
        } else {
            EXPECT_EQ(sink.Failures(), std::vector<long>{Md5Mismatch});
            const auto& events = sink.Events();
            ASSERT_GE(events.size(), 2u);
            // The checksum runs only after the transfer, so the page sees 100 percent even when
            // the package is then rejected.
            EXPECT_EQ(events[events.size() - 2].percent, 100);
            EXPECT_EQ(log.Count("Download failed after 0 retries. ErrorCode: 206"), 1);
        }
        // A mismatch fetches nothing again: the same address would give the same bytes. Each case
        // has its own file name, so only its own request is counted.
        EXPECT_EQ(AccessFor(name, 1).size(), 1u);
    }
}

// Merging the parts, the checksum and the pause after them run off the GUI thread; stopped or
// destroyed meanwhile, the download tells its page nothing more, and a new start begins anew.
TEST_F(DownloaderTest, AStopWhileThePackageIsCheckedEndsTheChecksWithoutAWord) {
    // Just above the size from which a download is split, so with four parts there are part files
    // to merge.
    const std::string content = RandomBytes(Downloader::kMinPartedBytes + 4096, 12);
    ConfigManager::GetInstance()->SetMD5(Md5Hex(content));
    struct Case {
        const char* name;
        bool destroy;
    };
    for (const Case& c : {Case{"stopped", false}, Case{"destroyed", true}}) {
        SCOPED_TRACE(c.name);
        unlink(savePath.c_str());
        const std::string url = Serve(vendor, std::string("checked-") + c.name + ".bin", content);
        LogWatch log;
        DownloadSink sink;
        // Held by pointer so that one case can destroy it in the middle of the checks. The sink is
        // declared first and so outlives it in both cases.
        auto downloader = std::make_unique<Downloader>("", "", 4);
        ASSERT_TRUE(downloader->StartDownload(url, savePath, &sink));
        // At full speed the checks begin a tick after 100 %, and the pause after the checksum
        // is long enough to be seen in.
        ASSERT_TRUE(PumpUntil(
            [&] {
                const std::vector<int> percents = sink.Percents();
                if (!percents.empty() && percents.back() == 100) {
                    // The transfer runs with short timings; from 100 percent on they are back to
                    // full length, so the pause after the checksum lasts long enough for the stop
                    // to fall into it.
                    KvTimings::SetScale(1.0);
                }
                return log.Count("CheckMD5 Md5:") == 1;
            },
            kWaitMs));
        EXPECT_EQ(log.Count("merge file success"), 1);
        // Taken after the checksum is logged and before the stop, so anything posted later comes
        // from checks that should have ended.
        const size_t posted = sink.Events().size();
        if (c.destroy) {
            downloader.reset();
        } else {
            downloader->StopDownload();
        }
        PumpEvents(500);
        EXPECT_EQ(sink.Events().size(), posted);
        EXPECT_EQ(sink.Successes() + sink.Failures().size(), 0u);
        KvTimings::SetScale(kTimeScale);
        if (!c.destroy) {
            DownloadSink again;
            // The stopped downloader starts again on the same path and must deliver the complete
            // file, whatever the interrupted checks left behind.
            ASSERT_TRUE(Run(*downloader, again, url));
            EXPECT_EQ(again.Successes(), 1);
            // The old sink stays silent during the new run too, so no late result of the first run
            // arrives there.
            EXPECT_EQ(sink.Events().size(), posted);
            EXPECT_TRUE(FileHolds(savePath, content));
        }
    }
}

TEST_F(DownloaderTest, RefusedStarts) {
    // Nobody listens on this port, so the cases need no server: each start has to be refused
    // before any transfer.
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/p";
    struct Case {
        const char* name;
        int parts;
        std::string url;
        std::string path;
        // What the page must be told. Refusing the number of parts posts nothing and shows only in
        // the return value, while a file that cannot be opened is posted as well.
        std::vector<long> posted;
        bool sink = true;
    };
    const Case cases[] = {
        // Before any start there is no sink to tell.
        {"no address and no path", 1, "", "", {}},
        {"no parts", 0, url, savePath, {}},
        {"nine parts", 9, url, savePath, {}},
        // The request cannot be made without a sink, and there is no one to tell.
        {"no sink at all", 1, url, savePath, {}, false},
        {"folder that does not exist", 1, url, folder / "missing/p.exe", {OpenFileFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadSink sink;
        Downloader downloader("", "", c.parts);
        EXPECT_FALSE(downloader.StartDownload(c.url, c.path, c.sink ? &sink : nullptr));
        // Failures reach the sink through the event loop, so it has to run before the lists are
        // compared.
        PumpEvents(50);
        EXPECT_EQ(sink.Failures(), c.posted);
        // Equal counts mean that the sink got nothing besides the expected failures, no progress
        // either.
        EXPECT_EQ(sink.Events().size(), c.posted.size());
    }
    // Checked once for all cases: a refused start must not leave even an empty file at the
    // package's path.
    EXPECT_FALSE(TempFolder::Exists(savePath));
}

}  // namespace
