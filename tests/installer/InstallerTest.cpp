#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <thread>

#include "base/KvCommon.h"
#include "common/TestMain.h"
#include "installer/InstallFixture.h"
#include "installmanager/InstallProcess.h"
#include "installmanager/Installer.h"
#include "platform/Platform.h"

using namespace KvDownloader;
using KvTest::InstallFixture;
using KvTest::TempFolder;

namespace {

// Stands in for the system's consent prompt: answers from a script after the time the script
// gives (on a clock of its own), and really starts the package for a scripted "Started" with
// a handle. An answer that waits for a person comes once the test says the person answered,
// or after 10 s all the same.
class ScriptedInstaller : public Installer {
public:
    struct Answer {
        ElevatedLaunchResult result;
        unsigned long error;
        bool withHandle;
        int afterMs = 0;
        bool waitsForPerson = false;
    };
    // Stopped before the stand-in's own members end: the prompt runs on a worker.
    ~ScriptedInstaller() override { StopInstall(); }

    std::deque<Answer> answers;
    std::atomic<int> launches{0};
    std::atomic<bool> promptShown{false};
    std::atomic<bool> personAnswered{false};
    std::atomic<bool> answeredBeforeTimeout{false};

protected:
    std::chrono::steady_clock::time_point Now() const override { return m_clock; }

    ElevatedLaunch LaunchPackage(const wxString& packagePath, const wxString& parameters) override {
        ++launches;
        const Answer answer = answers.front();
        answers.pop_front();
        if (answer.waitsForPerson) {
            promptShown = true;
            for (int i = 0; i < 1000 && !personAnswered; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            answeredBeforeTimeout = personAnswered.load();
        }
        m_clock += std::chrono::milliseconds(answer.afterMs);
        if (answer.result == ElevatedLaunchResult::Started && answer.withHandle) {
            return Installer::LaunchPackage(packagePath, parameters);
        }
        ElevatedLaunch launch;
        launch.result = answer.result;
        launch.error = answer.error;
        return launch;
    }

private:
    std::chrono::steady_clock::time_point m_clock;
};

// Stands in for pkexec: answers "dismissed" at once, as where a policy denies elevation,
// counting the prompts in a file; from the fourth prompt on it answers "refused", so a
// launch that keeps asking ends too.
struct DismissingHelper {
    explicit DismissingHelper(const TempFolder& folder)
        : path(folder / "pkexec"), count(folder / "prompts") {
        TempFolder::WriteFile(path, "#!/bin/sh\nn=$(($(cat '" + count +
                                        "' 2>/dev/null || echo 0) + 1))\n"
                                        "echo $n > '" +
                                        count +
                                        "'\n"
                                        "[ $n -gt 3 ] && exit 127\nexit 126\n");
        ::chmod(path.c_str(), 0700);
        Platform::SetElevationHelper(path);
    }
    ~DismissingHelper() { Platform::SetElevationHelper(""); }
    int Prompts() const { return std::stoi(TempFolder::ReadFile(count)); }

    const std::string path;
    const std::string count;
};

// The package's exit code cannot be read for the first few polls.
class BlindInstaller : public Installer {
public:
    int blindPolls = 3;

protected:
    bool ReadExitCode(ProcessHandle process, unsigned long* exitCode) override {
        if (blindPolls > 0) {
            --blindPolls;
            return false;
        }
        return Installer::ReadExitCode(process, exitCode);
    }
};

}  // namespace

class InstallerTest : public InstallFixture {};

TEST_F(InstallerTest, AnExitCodeThatCannotBeReadIsNoEnd) {
    BlindInstaller installer;
    ASSERT_TRUE(installer.StartInstall(m_package, m_folder, &m_events));
    ASSERT_TRUE(PumpUntil([&] { return m_events.successes > 0; }, 20000)) << NewLog();
    EXPECT_EQ(CountInLog("install process exit code cannot be read, still watching"), 3);
    // Each blind poll was a poll of a running package.
    EXPECT_GE(m_events.progress.size(), 3u);
    EXPECT_TRUE(m_events.failures.empty());
}

// A package that has ended may still hold its file for a moment; the package is deleted all
// the same, and the page is not held up meanwhile: here the file is let go only once the GUI
// thread has seen it held.
TEST_F(InstallerTest, APackageHeldAfterItsEndIsDeletedWhileThePageRuns) {
    const std::string released = m_root / "released";
    // Let go after some seconds all the same, so a failing run leaves no process behind.
    TempFolder::WriteFile(m_package, "#!/bin/sh\n(exec 3<\"$0\"; i=0; until [ -e '" + released +
                                         "' ] || [ $i -ge 1000 ]; do sleep 0.01; i=$((i+1)); "
                                         "done) &\nexit 0\n");
    ::chmod(m_package.c_str(), 0700);
    Installer installer;
    ASSERT_TRUE(installer.StartInstall(m_package, m_folder, &m_events));
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (!TempFolder::Exists(released) && CountInLog("delete tmp file, bUse:1") > 0) {
                TempFolder::WriteFile(released, "");
            }
            return m_events.successes > 0;
        },
        20000))
        << NewLog();
    EXPECT_TRUE(TempFolder::Exists(released)) << "the GUI thread never saw the package held";
    EXPECT_EQ(CountInLog("delete tmp file, bUse:0"), 1) << NewLog();
    EXPECT_FALSE(TempFolder::Exists(m_package));
}

// A person's decline is asked again, from the event loop: the page works between prompts.
TEST_F(InstallerTest, DeclinedConsentIsAskedAgainAfterThePageHadItsTurn) {
    ScriptedInstaller installer;
    installer.answers = {{ElevatedLaunchResult::Declined, 1223, false, 4000},
                         {ElevatedLaunchResult::Declined, 1223, false, 2500},
                         {ElevatedLaunchResult::Started, 0, true}};
    ASSERT_TRUE(installer.StartInstall(m_package, m_folder, &m_events));
    ASSERT_TRUE(PumpUntil([&] { return installer.launches > 0; }, 20000));
    EXPECT_EQ(installer.launches, 1);
    ASSERT_TRUE(PumpUntil([&] { return m_events.successes > 0; }, 20000)) << NewLog();
    EXPECT_EQ(installer.launches, 3);
    EXPECT_EQ(CountInLog("Getting user permission timed out, retry"), 2);
    EXPECT_TRUE(m_events.failures.empty());
}

// The consent prompt waits for a person, and the page keeps running meanwhile: here the
// prompt is answered from the GUI thread's own events.
TEST_F(InstallerTest, ThePageRunsWhileTheConsentPromptWaitsForAPerson) {
    ScriptedInstaller installer;
    installer.answers = {{ElevatedLaunchResult::Started, 0, true, 0, true}};
    ASSERT_TRUE(installer.StartInstall(m_package, m_folder, &m_events));
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (installer.promptShown) {
                installer.personAnswered = true;
            }
            return m_events.successes > 0;
        },
        20000))
        << NewLog();
    EXPECT_TRUE(installer.answeredBeforeTimeout) << "the GUI thread was held by the prompt";
}

// A stop while the prompt is up waits for its answer, which then goes nowhere: no failure,
// no watch.
TEST_F(InstallerTest, AStopWhileTheConsentPromptIsUpTellsNothing) {
    ScriptedInstaller installer;
    installer.answers = {{ElevatedLaunchResult::Started, 0, false, 0, true}};
    ASSERT_TRUE(installer.StartInstall(m_package, m_folder, &m_events));
    ASSERT_TRUE(PumpUntil([&] { return installer.promptShown.load(); }, 20000)) << NewLog();
    std::thread person([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        installer.personAnswered = true;
    });
    installer.StopInstall();
    person.join();
    EXPECT_TRUE(installer.answeredBeforeTimeout);
    EXPECT_FALSE(installer.IsInstalling());
    KvTest::PumpEvents(300);
    EXPECT_EQ(m_events.Count(), 0u);
    EXPECT_EQ(CountInLog("Install started without a process handle"), 0) << NewLog();
}

// Closing the page between prompts stops the installation: no prompt comes after it.
TEST_F(InstallerTest, StoppedBetweenPromptsAsksNoMore) {
    ScriptedInstaller installer;
    installer.answers = {{ElevatedLaunchResult::Declined, 1223, false, 4000},
                         {ElevatedLaunchResult::Started, 0, true}};
    ASSERT_TRUE(installer.StartInstall(m_package, m_folder, &m_events));
    ASSERT_TRUE(PumpUntil(
        [&] { return CountInLog("Getting user permission timed out, retry") > 0; }, 20000));
    installer.StopInstall();
    KvTest::PumpEvents(200);
    EXPECT_EQ(installer.launches, 1);
    EXPECT_FALSE(installer.IsInstalling());
    EXPECT_EQ(m_events.successes, 0);
    EXPECT_TRUE(m_events.failures.empty());
}

// A decline that comes back in under a second twice in a row is a policy's, not a person's:
// the installation fails with "permission denied" instead of asking without end. A slow
// decline is a person's and is asked again. Each script ends in a launch failure, so a launch
// that keeps asking ends too.
TEST_F(InstallerTest, DeclinesFasterThanAPersonTwiceInARowEndTheLaunch) {
    const struct {
        const char* name;
        std::vector<int> declineMs;
        int launches;
        int failure;
    } table[] = {
        {"two instant declines", {0, 0, 0}, 2, PermissionDenied},
        {"just under a second", {999, 999}, 2, PermissionDenied},
        {"a person declining slowly", {3000, 1000, 5000}, 4, SystemError},
        {"instant declines not in a row", {0, 2000, 0, 2000, 0}, 6, SystemError},
        {"a slow decline, then two instant ones", {2000, 0, 0, 0}, 3, PermissionDenied},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        NewRun();
        KvTest::InstallEventLog events;
        ScriptedInstaller installer;
        for (const int ms : row.declineMs) {
            installer.answers.push_back({ElevatedLaunchResult::Declined, 1223, false, ms});
        }
        installer.answers.push_back({ElevatedLaunchResult::Failed, 5, false});
        const int retriesBefore = CountInLog("Getting user permission timed out, retry");
        installer.StartInstall(m_package, m_folder, &events);
        ASSERT_TRUE(PumpUntil([&] { return !events.failures.empty(); }, 20000)) << NewLog();
        KvTest::PumpEvents(50);
        EXPECT_EQ(installer.launches, row.launches);
        EXPECT_EQ(CountInLog("Getting user permission timed out, retry") - retriesBefore,
                  row.launches - 1);
        EXPECT_EQ(events.failures, std::vector<int>{row.failure});
    }
    EXPECT_EQ(CountInLog("Install fail! ErrorCode: 304 (Permission denied)"), 3);
    EXPECT_EQ(CountInLog("Elevation declined at once 2 times in a row, denied by policy"), 3);
    EXPECT_EQ(CountInLog("install fail, elevation denied by policy"), 3) << "install events";
}

// The same through the system's own prompt: an elevation helper that answers "dismissed" at
// once is asked twice, not without end.
TEST_F(InstallerTest, ElevationHelperDismissingAtOnceIsAskedTwice) {
    const DismissingHelper helper(m_root);
    Installer installer;
    installer.StartInstall(m_package, m_folder, &m_events);
    ASSERT_TRUE(PumpUntil([&] { return !m_events.failures.empty(); }, 20000)) << NewLog();
    KvTest::PumpEvents(50);
    EXPECT_EQ(helper.Prompts(), 2);
    EXPECT_EQ(m_events.failures, std::vector<int>{PermissionDenied});
    EXPECT_EQ(CountInLog("Getting user permission timed out, retry"), 1) << NewLog();
}

// A launch that fails, or that gives nothing to watch, ends at once with the system error:
// the page is never left waiting at 99 %.
TEST_F(InstallerTest, LaunchThatCannotBeWatchedFailsWithSystemError) {
    const struct {
        const char* name;
        ScriptedInstaller::Answer answer;
        const char* logged;
        const char* reported;
    } table[] = {
        {"launch failed",
         {ElevatedLaunchResult::Failed, 2, false},
         "Install fial. error:2",
         "install fail, code: 2"},
        {"no process handle",
         {ElevatedLaunchResult::Started, 0, false},
         "Install started without a process handle",
         "install fail, no process handle"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        NewRun();
        KvTest::InstallEventLog events;
        ScriptedInstaller installer;
        installer.answers = {row.answer};
        const int before = CountInLog(row.logged);
        installer.StartInstall(m_package, m_folder, &events);
        ASSERT_TRUE(PumpUntil([&] { return !events.failures.empty(); }, 20000)) << NewLog();
        EXPECT_FALSE(installer.IsInstalling());
        KvTest::PumpEvents(100);
        EXPECT_EQ(events.failures, std::vector<int>{SystemError});
        EXPECT_TRUE(events.progress.empty());
        EXPECT_EQ(CountInLog(row.logged), before + 1);
        EXPECT_EQ(CountInLog(row.reported), 1) << "no install event for telemetry";
    }
    EXPECT_EQ(CountInLog("Install fail! ErrorCode: 308 (System error)"), 2);
}

TEST_F(InstallerTest, PackageThatIsNoProgramFailsWithSystemError) {
    TempFolder::WriteFile(m_package, "not a program");
    Installer installer;
    installer.StartInstall(m_package, m_folder, &m_events);
    ASSERT_TRUE(PumpUntil([&] { return !m_events.failures.empty(); }, 20000)) << NewLog();
    KvTest::PumpEvents(50);
    EXPECT_EQ(m_events.failures, std::vector<int>{SystemError});
    EXPECT_EQ(CountInLog("Install fial. error:"), 1) << NewLog();
}

TEST_F(InstallerTest, PackageOthersCouldChangeIsNotStarted) {
    const std::string folder = std::filesystem::path(m_package).parent_path().string();
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    Installer installer;
    installer.StartInstall(m_package, m_folder, &m_events);
    const bool failed = PumpUntil([&] { return !m_events.failures.empty(); }, 20000);
    chmod(folder.c_str(), 0700);
    ASSERT_TRUE(failed) << NewLog();
    KvTest::PumpEvents(50);
    EXPECT_EQ(m_events.failures, std::vector<int>{ExecuteInstallerFailed});
    EXPECT_EQ(CountInLog("Install refused, package not trusted: "), 1) << NewLog();
    EXPECT_EQ(CountInLog("install command : "), 0);
    EXPECT_FALSE(TempFolder::Exists(m_folder));
}

// The package is checked on a worker: the start returns before the check, and a stop during
// it starts nothing and tells nothing.
TEST_F(InstallerTest, AStopWhileThePackageIsCheckedStartsNothing) {
    ScriptedInstaller installer;
    installer.answers = {{ElevatedLaunchResult::Started, 0, true}};
    ASSERT_TRUE(installer.StartInstall(m_package, m_folder, &m_events));
    EXPECT_EQ(installer.launches, 0);
    EXPECT_TRUE(installer.IsInstalling());
    installer.StopInstall();
    EXPECT_FALSE(installer.IsInstalling());
    KvTest::PumpEvents(300);
    EXPECT_EQ(installer.launches, 0);
    EXPECT_EQ(m_events.Count(), 0u);
    EXPECT_EQ(CountInLog("install command : "), 0);
    EXPECT_FALSE(TempFolder::Exists(m_folder));
}

// An empty path fails before the sink of the call is taken over, so a first start posts
// nothing.
TEST_F(InstallerTest, EmptyPathsAreRefused) {
    const struct {
        std::string package;
        std::string folder;
    } table[] = {{"", m_folder}, {m_package, ""}, {"", ""}};
    for (const auto& row : table) {
        Installer installer;
        EXPECT_FALSE(installer.StartInstall(row.package, row.folder, &m_events));
    }
    KvTest::PumpEvents(20);
    EXPECT_EQ(m_events.Count(), 0u);
    EXPECT_EQ(CountInLog("file path and install path can not null"), 3);
    EXPECT_EQ(CountInLog("install command : "), 0);
}

TEST(InstallHelpers, ExecuteCommandLogsWhatTheCommandWrote) {
    const KvTest::LogWatch watch;
    const long result =
        Installer::ExecuteCommand("sh -c 'echo out-line; echo err-line >&2; exit 3'", 0);
    EXPECT_EQ(result, 3);
    const std::string log = watch.Text();
    EXPECT_NE(log.find("ExecuteCommand output:out-line"), std::string::npos) << log;
    EXPECT_NE(log.find("ExecuteCommand error:err-line"), std::string::npos) << log;
}

TEST(InstallHelpers, InstallProcessRecordsHowItsChildEnded) {
    const struct {
        const char* command;
        int state;
    } table[] = {{"sh -c 'echo done'", InstallProcess::EndedOk},
                 {"sh -c 'echo broken >&2; exit 4'", InstallProcess::EndedWithError}};
    const KvTest::LogWatch watch;
    for (const auto& row : table) {
        InstallProcess process;
        process.Redirect();
        process.SetState(InstallProcess::Running);
        ASSERT_GT(wxExecute(row.command, wxEXEC_ASYNC, &process), 0) << row.command;
        for (int i = 0; i < 1000 && process.GetState() == InstallProcess::Running; ++i) {
            KvTest::PumpEvents(5);
        }
        EXPECT_EQ(process.GetState(), row.state) << row.command;
    }
    const std::string log = watch.Text();
    EXPECT_NE(log.find("child process output:\ndone\n"), std::string::npos) << log;
    EXPECT_NE(log.find("child process error:\nbroken\n"), std::string::npos) << log;
}
