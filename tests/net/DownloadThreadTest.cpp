/*
 * Calls the thread body directly on the test's own thread for one byte range and checks the
 * failure flag, the part file and the byte count. Since the thread is never started, the results
 * can be read as soon as Entry returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "DownloadTestKit.h"
#include "common/LocalVendor.h"
#include "common/TempFolder.h"
#include "common/TestData.h"
#include "download/DownloadThread.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

// Runs the thread body here, so its result can be read afterwards.
class InlineDownloadThread : public DownloadThread {
public:
    using DownloadThread::DownloadThread;
    using DownloadThread::Entry;
};

TEST(DownloadThreadTest, FetchesOneInclusiveRangeIntoItsPartFile) {
    LocalVendor& vendor = LocalVendor::Shared();
    ASSERT_TRUE(vendor.Started());
    const std::string content = RandomBytes(4096, 41);
    const std::string served = Serve(vendor, "parts.bin", content);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/p";
    struct Case {
        const char* name;
        std::string url;
        bool failed;
        const char* part;  // null when no part file is made
    };
    // Both ends of the range are inclusive: 10 to 29 is 20 bytes, not 19. The cases keep a pointer
    // into this string, so it has to outlive them.
    const std::string range = content.substr(10, 20);
    const Case cases[] = {
        {"served file", served, false, range.c_str()},
        {"not a web address", "file:///p", false, nullptr},
        {"nobody listening", refused, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string partPath = folder / "part_0";
        auto* thread = new InlineDownloadThread(c.url, partPath, 10, 29);
        EXPECT_EQ(thread->Entry(), nullptr);
        // An address that is not a web address leaves no part file but does not count as failed; a
        // refused connection does.
        EXPECT_EQ(thread->IsFailed(), c.failed);
        if (c.part) {
            EXPECT_TRUE(FileHolds(partPath, c.part));
            EXPECT_EQ(thread->GetDownloadedBytes(), range.size());
            // Resetting deletes the part file, so content and count are checked before it.
            thread->ResetPart();
            EXPECT_FALSE(TempFolder::Exists(partPath));
        } else {
            EXPECT_FALSE(TempFolder::Exists(partPath));
        }
        delete thread;
    }
}

}  // namespace
