/*
 * Checks the process list and the elevated launch with real child processes. Shell scripts stand
 * in for the package and for the elevation helper, so no prompt appears and the exit codes are
 * known in advance. A test launches, checks the result, polls the handle until the child has ended
 * and then closes it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/TempFolder.h"
#include "platform/Platform.h"

using KvDownloader::ElevatedLaunch;
using KvDownloader::ElevatedLaunchResult;
using KvDownloader::Platform;
using KvTest::TempFolder;

namespace {

// chmod sets the mode on each call, also when the file already exists, so a package rewritten
// later loses an execute bit gained from an earlier launch.
void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
    TempFolder::WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), mode);
}

// Polls as the installer does, until the child has ended.
unsigned long WaitForExit(KvDownloader::ProcessHandle process) {
    unsigned long code = Platform::kStillActive;
    for (int i = 0; i < 500 && code == Platform::kStillActive; ++i) {
        if (!Platform::GetProcessExitCode(process, &code)) {
            return 0xFFFFFFFFul;
        }
        if (code == Platform::kStillActive) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return code;
}

// Removes the stand-in elevation helper whatever the test's outcome.
struct HelperGuard {
    explicit HelperGuard(const std::string& helper) { Platform::SetElevationHelper(helper); }
    ~HelperGuard() { Platform::SetElevationHelper(""); }
};

// A package stand-in that records its arguments one per line and exits with 7.
class ElevatedLaunchTest : public testing::Test {
protected:
    // The script is written without an execute bit because the launch has to add it. The short
    // sleep keeps the child alive long enough for a first poll to find it still running.
    void SetUp() override {
        WriteScript(m_package,
                    "sleep 0.2\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_args +
                        "'\nexit 7\n",
                    0644);
    }
    // Declared first because the two paths below are built from it when the fixture is created.
    TempFolder m_tmp;
    const std::string m_package = m_tmp / "PilvoSetup_2.1.0_x64.exe";
    const std::string m_args = m_tmp / "args.txt";
};

}  // namespace

// The names must be bare program names, so a slash in any of them would mean that a path slipped
// in.
TEST(PlatformProcess, OwnProgramIsAmongTheRunningNames) {
    const auto names = Platform::RunningProcessNames();
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "kv_unit_tests"));
    for (const auto& name : names) {
        EXPECT_EQ(std::string::npos, name.find('/')) << name;
    }
}

// The parameters are one string that is split at blanks outside quotes. The leading blank adds no
// argument, and the quoted folder with its blank stays whole without its quotes, so the script
// records two lines.
TEST_F(ElevatedLaunchTest, RunsTheProgramWithItsParametersAndReadsItsExitCode) {
    const ElevatedLaunch launch = Platform::LaunchElevated(
        m_package, " /S /CUSTOM_INSTALL_DIR=\"" + m_tmp.Path() + "/My Pilvo/\"");
    ASSERT_EQ(ElevatedLaunchResult::Started, launch.result);
    ASSERT_NE(nullptr, launch.process);

    unsigned long code = 0;
    ASSERT_TRUE(Platform::GetProcessExitCode(launch.process, &code));
    EXPECT_EQ(Platform::kStillActive, code);
    EXPECT_EQ(7u, WaitForExit(launch.process));
    EXPECT_EQ(7u, WaitForExit(launch.process));  // an ended process keeps its answer
    Platform::CloseProcess(launch.process);

    EXPECT_EQ("/S\n/CUSTOM_INSTALL_DIR=" + m_tmp.Path() + "/My Pilvo/\n",
              TempFolder::ReadFile(m_args));
    struct stat st;
    ASSERT_EQ(0, stat(m_package.c_str(), &st));
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// With no process to return, the handle is null and error holds the system's number. The calls on
// a null handle below must be harmless, as callers may pass on what a failed launch gave them.
TEST_F(ElevatedLaunchTest, AMissingProgramFailsWithTheSystemError) {
    const ElevatedLaunch launch = Platform::LaunchElevated(m_tmp / "missing.exe", "");
    EXPECT_EQ(ElevatedLaunchResult::Failed, launch.result);
    EXPECT_EQ(nullptr, launch.process);
    EXPECT_EQ(static_cast<unsigned long>(ENOENT), launch.error);

    unsigned long code = 0;
    EXPECT_FALSE(Platform::GetProcessExitCode(nullptr, &code));
    Platform::CloseProcess(nullptr);
}

// Exit code 126 from the helper means declined and 127 failed. The consenting helper replaces
// itself with the package through exec, so the code read in the end is the package's own 7.
TEST_F(ElevatedLaunchTest, TheHelpersAnswersMapToDeclinedFailedOrStarted) {
    struct Case {
        const char* name;
        const char* body;
        ElevatedLaunchResult result;
    } cases[] = {
        {"dismissing-helper", "sleep 0.1\nexit 126\n", ElevatedLaunchResult::Declined},
        {"refusing-helper", "exit 127\n", ElevatedLaunchResult::Failed},
        {"consenting-helper", "sleep 0.3\nexec \"$@\"\n", ElevatedLaunchResult::Started},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string helper = m_tmp / c.name;
        WriteScript(helper, c.body);
        // Lives for one round of the loop, so the helper is reset before the next case installs
        // its own.
        HelperGuard guard(helper);
        const ElevatedLaunch launch = Platform::LaunchElevated(m_package, "/S");
        EXPECT_EQ(c.result, launch.result);
        if (launch.result == ElevatedLaunchResult::Started) {
            EXPECT_EQ(7u, WaitForExit(launch.process));
            EXPECT_EQ("/S\n", TempFolder::ReadFile(m_args));
        } else {
            EXPECT_EQ(nullptr, launch.process);
        }
        Platform::CloseProcess(launch.process);
    }
}

// A program ending at once with the helper's own answers is still a program that ran.
TEST_F(ElevatedLaunchTest, AProgramEndingWithTheHelpersCodesWasStarted) {
    const std::string helper = m_tmp / "consenting-helper";
    WriteScript(helper, "exec \"$@\"\n");
    HelperGuard guard(helper);
    for (const unsigned long code : {126ul, 127ul}) {
        SCOPED_TRACE(code);
        WriteScript(m_package, "exit " + std::to_string(code) + "\n", 0644);
        const ElevatedLaunch launch = Platform::LaunchElevated(m_package, "/S");
        ASSERT_EQ(ElevatedLaunchResult::Started, launch.result);
        EXPECT_EQ(code, WaitForExit(launch.process));
        Platform::CloseProcess(launch.process);
    }
    // Files whose names begin with "started-" must not stay behind in the temporary folder. rfind
    // with position 0 returns 0 only for a match at the very start of the name.
    for (const auto& entry : std::filesystem::directory_iterator(Platform::TempDir())) {
        EXPECT_NE(entry.path().filename().string().rfind("started-", 0), 0u) << entry.path();
    }
}
