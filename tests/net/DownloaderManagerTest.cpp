/*
 * Checks that the manager runs one download at a time. A second start is made from inside the
 * first transfer's data event; it must be refused and logged, while the first download still ends
 * in the exact file.
 */
#include <gtest/gtest.h>

#include <string>

#include "DownloadTestKit.h"
#include "base/KvTimings.h"
#include "common/LocalVendor.h"
#include "common/LogWatch.h"
#include "common/TempFolder.h"
#include "common/TestData.h"
#include "common/TestMain.h"
#include "download/DownloaderManager.h"
#include "net/KvWebRequestEvent.h"

using namespace KvDownloader;
using namespace KvTest;

namespace {

TEST(DownloaderManagerTest, SecondStartWhileBytesFlowIsRefusedAndTheFirstGoesOn) {
    LocalVendor& vendor = LocalVendor::Shared();
    ASSERT_TRUE(vendor.Started());
    vendor.ExportEnvironment();
    KvTimings::SetScale(0.05);
    const std::string content = RandomBytes(8 * 1024 * 1024, 31);
    const std::string url = Serve(vendor, "managed.bin", content);
    TempFolder folder;
    const std::string savePath = folder / "package.exe";
    const std::string otherPath = folder / "other.exe";
    DownloaderManager* manager = DownloaderManager::GetInstance();
    LogWatch log;

    DownloadSink sink;
    ASSERT_TRUE(manager->StartDownload(url, savePath, &sink));
    // Runs before the downloader's own handler: by the second block the first is written.
    int dataEvents = 0;
    // Starts out true, so the test also fails if the second data event never comes and no second
    // start is tried.
    bool secondStarted = true;
    sink.Bind(EVT_WEBREQUEST_DATA, [&](KvWebRequestEvent& event) {
        if (++dataEvents == 2) {
            secondStarted = manager->StartDownload(url, otherPath, &sink);
        }
        // Handlers bound later run first, so without Skip the downloader would never get this
        // block and the first file would lack it.
        event.Skip();
    });
    ASSERT_TRUE(PumpUntil([&] { return sink.Finished(); }, 30000));

    EXPECT_FALSE(secondStarted);
    EXPECT_EQ(log.Count("other task downloading..."), 1);
    EXPECT_EQ(sink.Successes(), 1);
    EXPECT_TRUE(FileHolds(savePath, content));
    EXPECT_FALSE(TempFolder::Exists(otherPath));
    EXPECT_FALSE(manager->IsDownloading());
    EXPECT_TRUE(manager->StopDownload());
    // Once the download is over, progress reads 0 rather than staying at 100, and stopping still
    // reports true.
    EXPECT_EQ(manager->GetDownloadProgress(), 0);
    EXPECT_EQ(manager->GetDownloadSpeed(), 0);
    KvTimings::SetScale(1.0);
}

}  // namespace
