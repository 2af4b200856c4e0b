/*
 * Checks downloads that are fetched in ranged parts: first the split and the answer check on their
 * own, then whole downloads against a local vendor server. The fixture resets the vendor and
 * shortens the timings, runs a Downloader on the event loop until its sink has finished, then
 * compares the saved file, looks for leftovers and counts the ranges requested. For files nginx
 * serves, those ranges come from its access log; for scripted answers, from the vendor's own
 * request list. The access log is read from accessSeen on, so a test with several nginx downloads
 * moves that mark before each.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "DownloadTestKit.h"
#include "base/KvCommon.h"
#include "base/KvTimings.h"
#include "common/LocalVendor.h"
#include "common/LogWatch.h"
#include "common/TempFolder.h"
#include "common/TestData.h"
#include "common/TestMain.h"
#include "download/DownloadPart.h"
#include "download/Downloader.h"
#include "download/ResumeValidator.h"
#include "filemanager/ConfigManager.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

constexpr int kWaitMs = 60000;
constexpr double kTimeScale = 0.05;
constexpr size_t kMiB = 1024 * 1024;
// Just past the size from which a package is fetched in parts, and not a multiple of a part.
const size_t kPackageBytes = Downloader::kMinPartedBytes + 12345;

// The fixture's generated body.
std::string Pattern(size_t size) {
    // The pattern repeats after 251 bytes, so byte 251 is 0 again and byte 252 is 1. As 251 is
    // prime, a part written at an offset wrong by a power of two shows up as different content.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// Both ends are inclusive. A resumed part moves its start and keeps its end: range 100-199 with 30
// bytes on disk asks for "bytes=130-199".
std::string RangeText(const DownloadPart::Range& range, long long from) {
    return "bytes=" + std::to_string(from) + "-" + std::to_string(range.last);
}

class DownloadPartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vendor.Started());
        ASSERT_TRUE(vendor.Reset());
        vendor.ExportEnvironment();
        // Taken after the reset, so requests logged by earlier tests are not counted.
        accessSeen = vendor.AccessLog().size();
        KvTimings::SetScale(kTimeScale);
        ConfigManager::GetInstance()->SetMD5("");
    }

    // The scale is shared by the whole process, so it goes back to 1.0 for tests that run later.
    void TearDown() override { KvTimings::SetScale(1.0); }

    // True means that the sink has finished, with success or failure, so callers check Successes()
    // as well. False means that the start was refused or that kWaitMs ran out.
    bool Run(Downloader& downloader, DownloadSink& sink, const std::string& url) {
        if (!downloader.StartDownload(wxString::FromUTF8(url), wxString::FromUTF8(savePath),
                                      &sink)) {
            return false;
        }
        return PumpUntil([&] { return sink.Finished(); }, kWaitMs);
    }

    // The ranges nginx was asked for the served file, once count requests are in its log.
    std::multiset<std::string> RangesServed(const std::string& name, size_t count) {
        // A multiset keeps duplicates, so a range requested twice by mistake is not hidden.
        std::multiset<std::string> ranges;
        PumpUntil(
            [&] {
                // The log is read again from accessSeen at each poll; without the clear, earlier
                // finds would be counted twice. If count is not reached within 5 s, the ranges
                // found so far are returned and the caller's comparison fails.
                ranges.clear();
                const std::vector<Json::Value> log = vendor.AccessLog();
                for (size_t i = accessSeen; i < log.size(); ++i) {
                    if (log[i]["uri"].asString() == "/files/" + name) {
                        ranges.insert(log[i]["range"].asString());
                    }
                }
                return ranges.size() >= count;
            },
            5000);
        return ranges;
    }

    // A request without a Range header adds an empty string, which is how callers count requests
    // for the whole body.
    std::multiset<std::string> RangesAsked(const std::string& path) const {
        std::multiset<std::string> ranges;
        for (const LocalVendor::Request& request : vendor.Requests(path)) {
            ranges.insert(request.Header("Range"));
        }
        return ranges;
    }

    // Nothing but the package is left beside it.
    void ExpectOnlyThePackage(int parts) {
        // Looks at 8 indices at least, so a one-part download is also checked for part files it
        // should not have made.
        for (int i = 0; i < std::max(parts, 8); ++i) {
            EXPECT_FALSE(TempFolder::Exists(
                ResumeValidator::PartPath(wxString::FromUTF8(savePath), i).utf8_string()))
                << "part " << i;
        }
        EXPECT_FALSE(TempFolder::Exists(ResumeValidator::PathFor(savePath).utf8_string()));
    }

    // nginx's entity tag of a file it serves.
    static std::string NginxEtag(const std::string& path) {
        // Modification time and size in hex, inside quotes: a file of 4096 bytes modified at
        // second 255 gives "ff-1000". The quotes are part of the tag.
        struct stat info {};
        stat(path.c_str(), &info);
        char text[64];
        std::snprintf(text, sizeof(text), "\"%llx-%llx\"",
                      static_cast<unsigned long long>(info.st_mtime),
                      static_cast<unsigned long long>(info.st_size));
        return text;
    }

    LocalVendor& vendor = LocalVendor::Shared();
    size_t accessSeen = 0;
    TempFolder folder;
    // Initialised from folder, so it has to stay declared after it.
    const std::string savePath = folder / "package.exe";
};

TEST(DownloadPartAnswer, OnlyA206OfExactlyTheAskedRangeAndTotalFits) {
    struct Case {
        const char* name;
        int status;
        const char* contentRange;
        bool fits;
    };
    // Asked: bytes 100-199 of 1000.
    const Case cases[] = {
        {"exact", 206, "bytes 100-199/1000", true},
        {"whole body", 200, "", false},
        {"200 that claims the range", 200, "bytes 100-199/1000", false},
        {"wrong start", 206, "bytes 101-199/1000", false},
        {"wrong end", 206, "bytes 100-999/1000", false},
        {"wrong total", 206, "bytes 100-199/1001", false},
        {"unknown total", 206, "bytes 100-199/*", false},
        {"no header", 206, "", false},
        {"416", 416, "bytes */1000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DownloadPart::AnswerFits(c.status, c.contentRange, 100, 199, 1000), c.fits);
    }
}

TEST(DownloadPartSplit, RangesCoverTheFileInOrder) {
    for (int count : {1, 3, 4, 8}) {
        SCOPED_TRACE(count);
        // The extra 7 bytes leave a remainder for 3, 4 and 8 parts: 16777223 / 8 is 2097152 with 7
        // left over, and the split must not lose them.
        const std::int64_t total = 16 * 1024 * 1024 + 7;
        const auto ranges = DownloadPart::Split(total, count);
        ASSERT_EQ(ranges.size(), static_cast<size_t>(count));
        std::int64_t next = 0;
        for (const auto& range : ranges) {
            // Starting where the previous range ended rules out both gaps and overlaps; the check
            // after the loop makes the last range end at total - 1.
            EXPECT_EQ(range.first, next);
            EXPECT_GE(range.last - range.first + 1, total / count);
            next = range.last + 1;
        }
        EXPECT_EQ(next, total);
    }
}

TEST_F(DownloadPartsTest, PackageIsFetchedInEachCountOfPartsAndMergedByteExact) {
    const std::string content = RandomBytes(kPackageBytes, 11);
    for (int parts : {1, 4, 8}) {
        SCOPED_TRACE(parts);
        // Moves the mark past the previous pass, whose requests would otherwise count towards this
        // one.
        accessSeen = vendor.AccessLog().size();
        const std::string name = "parts-" + std::to_string(parts) + ".bin";
        const std::string url = Serve(vendor, name, content);

        DownloadSink sink;
        Downloader downloader("", "", parts);
        ASSERT_TRUE(Run(downloader, sink, url));
        EXPECT_EQ(sink.Successes(), 1);
        EXPECT_TRUE(FileHolds(savePath, content));
        ExpectOnlyThePackage(parts);
        std::multiset<std::string> expected = {""};  // the first answer, whole
        if (parts > 1) {
            for (const auto& range : DownloadPart::Split(content.size(), parts)) {
                expected.insert(RangeText(range, range.first));
            }
        }
        // One part makes one request, 4 parts make 5 and 8 parts make 9, as the first request
        // carries no range.
        EXPECT_EQ(RangesServed(name, expected.size()), expected);
        const std::vector<int> percents = sink.Percents();
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 1);
        // All passes save to the same path, so the finished package is removed before the next
        // one.
        unlink(savePath.c_str());
    }
}

TEST_F(DownloadPartsTest, EachPartContinuesFromItsFileOrAllFallBackWhenThePackageChanged) {
    const std::string content = RandomBytes(kPackageBytes, 12);
    struct Case {
        const char* name;
        bool sameValidator;
    };
    const Case cases[] = {{"same package", true}, {"package changed", false}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        accessSeen = vendor.AccessLog().size();
        const std::string name = "resume-parts-" + std::to_string(index++) + ".bin";
        const std::string url = Serve(vendor, name, content);
        const std::string etag =
            c.sameValidator ? NginxEtag(vendor.FilesDir() + "/" + name) : "\"other\"";
        // What a killed download leaves: parts at different points, one of them whole.
        const auto ranges = DownloadPart::Split(content.size(), 4);
        // The last entry is a placeholder: part 3 is written with its full span below.
        const size_t have[] = {0, 1, 1000000, 0};
        const wxString save = wxString::FromUTF8(savePath);
        for (size_t i = 0; i < ranges.size(); ++i) {
            const size_t span = ranges[i].last - ranges[i].first + 1;
            const size_t bytes = i == 3 ? span : have[i];
            TempFolder::WriteFile(ResumeValidator::PartPath(save, int(i)).utf8_string(),
                                  content.substr(ranges[i].first, bytes));
        }
        // Records the URL, entity tag, size and ranges that the part files belong to; the tag is
        // what differs between the two cases.
        ResumeValidator::SaveParts(save, wxString::FromUTF8(url), etag, content.size(), ranges);
        LogWatch log;

        DownloadSink sink;
        Downloader downloader("", "", 4);
        ASSERT_TRUE(Run(downloader, sink, url));
        EXPECT_EQ(sink.Successes(), 1);
        EXPECT_TRUE(FileHolds(savePath, content));
        ExpectOnlyThePackage(4);
        std::multiset<std::string> asked;
        // Part 3 is left out because it is already whole and needs no request. Part 1 asks from
        // its second byte, part 2 from 1000000 bytes in.
        for (size_t i = 0; i < 3; ++i) {
            asked.insert(RangeText(ranges[i], ranges[i].first + have[i]));
        }
        if (c.sameValidator) {
            // Exactly three requests also means that a resumed download does not fetch a first
            // answer without a range again.
            EXPECT_EQ(RangesServed(name, 3), asked);
        } else {
            // Each part's If-Range fails, so one stream fetches everything anew.
            const auto served = RangesServed(name, 2);
            EXPECT_EQ(served.count(""), 1u);
            EXPECT_EQ(log.Count("fetching the package in one stream from byte 0"), 1);
        }
    }
}

TEST_F(DownloadPartsTest, AServerThatAnswersAPartWithTheWholeBodyIsReadInOneStream) {
    const std::string path = "/whole-only";
    LocalVendor::Step probe;
    probe.length = static_cast<long long>(kPackageBytes);
    // Offers ranges, so the downloader tries parts; the step after it then answers those requests
    // with the full body.
    probe.headers["Accept-Ranges"] = "bytes";
    LocalVendor::Step whole;
    whole.length = static_cast<long long>(kPackageBytes);
    // Enough repeats for the part requests and for the single stream that follows them.
    whole.repeat = 20;
    ASSERT_TRUE(vendor.Script(path, {probe, whole}));
    LogWatch log;

    DownloadSink sink;
    Downloader downloader("", "", 4);
    ASSERT_TRUE(Run(downloader, sink, vendor.FixtureBase() + path));
    EXPECT_EQ(sink.Successes(), 1);
    EXPECT_TRUE(FileHolds(savePath, Pattern(kPackageBytes)));
    ExpectOnlyThePackage(4);
    EXPECT_EQ(log.Count("fetching the package in one stream from byte 0"), 1);
    // The probe and the stream from byte 0 ask for no range.
    EXPECT_EQ(RangesAsked(path).count(""), 2u);
}

TEST_F(DownloadPartsTest, AFailedPartIsRetriedAloneFromWhereItStopped) {
    struct Case {
        const char* name;
        LocalVendor::Step failing;
        const char* logged;
        bool continues;  // its bytes reached the file before it failed
    };
    LocalVendor::Step cut;
    cut.length = static_cast<long long>(kPackageBytes);
    cut.ranged = true;
    cut.headers["ETag"] = "\"v1\"";
    cut.cutAfter = 300000;
    // 61 ticks of 50 ms without 51200 bytes, long after the other parts are done. Shorter
    // ticks ask the healthy parts for 5 MB/s, which a loaded machine under TSan missed for
    // 61 ticks in a row: they were retried as well.
    LocalVendor::Step stalled = Dripping(cut, 1, 50);
    // Dripping starts from a copy of the cut answer, so the cut is switched off to leave a
    // connection that stays open but is too slow.
    stalled.cutAfter = -1;
    const Case cases[] = {
        {"connection reset", cut, "Retrying part", true},
        {"stalled", stalled, "Slow Internet speed than 10s", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the request list, so the count of six below covers this case alone.
        ASSERT_TRUE(vendor.Reset());
        const std::string path = "/part-fails-" + std::to_string(index++);
        LocalVendor::Step probe;
        probe.length = static_cast<long long>(kPackageBytes);
        probe.headers["Accept-Ranges"] = "bytes";
        probe.headers["ETag"] = "\"v1\"";
        LocalVendor::Step ranged = cut;
        ranged.cutAfter = -1;
        ranged.repeat = 10;
        // The steps are used up in order: the probe answers the first request, the failing step
        // whichever part asks next, and the healthy step the rest. Which part fails is therefore
        // not fixed.
        ASSERT_TRUE(vendor.Script(path, {probe, c.failing, ranged}));
        LogWatch log;

        DownloadSink sink;
        Downloader downloader("", "", 4);
        ASSERT_TRUE(Run(downloader, sink, vendor.FixtureBase() + path));
        EXPECT_EQ(sink.Successes(), 1);
        EXPECT_TRUE(FileHolds(savePath, Pattern(kPackageBytes)));
        ExpectOnlyThePackage(4);
        EXPECT_GE(log.Count(c.logged), 1);
        EXPECT_EQ(log.Count("fetching the package in one stream"), 0);
        // The probe, four parts and one more request for the part that failed.
        const auto asked = RangesAsked(path);
        EXPECT_EQ(asked.size(), 6u);
        // Every part, the retried one too, holds the server to the first answer's version.
        for (const LocalVendor::Request& request : vendor.Requests(path)) {
            if (request.HasHeader("Range")) {
                EXPECT_EQ(request.Header("If-Range"), "\"v1\"") << request.Header("Range");
            }
        }
        if (!c.continues) {
            continue;
        }
        // Since the failing part is not known beforehand, its retry is recognised as a range that
        // is no part's original one. If the first part was cut with 300000 bytes on disk, it asks
        // again from byte 300000 to the same end.
        std::set<std::string> firstAsks;
        for (const auto& range : DownloadPart::Split(kPackageBytes, 4)) {
            firstAsks.insert(RangeText(range, range.first));
        }
        int again = 0;
        for (const std::string& range : asked) {
            if (!range.empty() && !firstAsks.count(range)) {
                ++again;
            }
        }
        EXPECT_EQ(again, 1) << "the cut part asks again after the bytes it had";
    }
}

}  // namespace
