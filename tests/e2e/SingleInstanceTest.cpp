#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/ChildProcess.h"
#include "common/TempFolder.h"

using KvTest::ChildProcess;
using KvTest::TempFolder;

namespace {

const std::string kInstaller = std::string(KV_BIN_DIR) + "/PilvoInstaller";

size_t CountOccurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
        ++n;
    }
    return n;
}

// The running instance holds its lock once the lock file exists in the private HOME.
bool WaitForLock(const std::string& home, const std::string& appName) {
    for (int i = 0; i < 200; ++i) {
        for (const auto& e : std::filesystem::directory_iterator(home)) {
            if (e.path().filename().string().rfind(appName + "-", 0) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

TEST(SingleInstance, SecondStartEndsAtOnceAndLogsOnce) {
    TempFolder home;
    TempFolder tmp;
    const std::map<std::string, std::string> env = {{"HOME", home.Path()}, {"TMPDIR", tmp.Path()}};
    ChildProcess first({kInstaller}, env);
    ASSERT_TRUE(WaitForLock(home.Path(), "PilvoInstaller"));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(0, ChildProcess::Run({kInstaller}, env, 15000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(first.Running());

    const std::string log = TempFolder::ReadFile(
        tmp.Path() + "/pilvo-" + std::to_string(geteuid()) + "/PilvoInstaller_log.txt");
    EXPECT_EQ(1u, CountOccurrences(log, " - [DEBUG] KvDownloader is opened \n"));

    // A copy under another file name is another installer and runs beside it.
    const std::string copy = tmp / "OtherInstaller";
    std::filesystem::copy_file(kInstaller, copy);
    ChildProcess other({copy}, env);
    EXPECT_EQ(-1, other.Wait(1500));

    // Once the first instance has gone, even without releasing its lock, a new start runs.
    first.Kill();
    ChildProcess again({kInstaller}, env);
    EXPECT_EQ(-1, again.Wait(1500));
}
