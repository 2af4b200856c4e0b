/*
 * Checks the log file by running a small logging program as a child process and reading what it
 * left behind. Each test points the child's TMPDIR at a folder of its own, so the log holds only
 * that test's lines and a crash ends the child, not the test program. Some tests first put a file,
 * link or loose folder where the log or its private folder belongs, then check that the child
 * still exits with 0.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/ChildProcess.h"
#include "common/TempFolder.h"

using KvTest::ChildProcess;
using KvTest::TempFolder;

namespace {

const std::string kTool = std::string(KV_BIN_DIR) + "/tests/kv_log_tool";

// The logger's private folder carries the effective user id, so a run as user 1000 logs under
// pilvo-1000 inside TMPDIR.
std::string PrivateDir(const TempFolder& tmp) {
    return tmp.Path() + "/pilvo-" + std::to_string(geteuid());
}

std::string LogOf(const TempFolder& tmp) {
    return TempFolder::ReadFile(PrivateDir(tmp) + "/PilvoInstaller_log.txt");
}

// The program path goes in front because the list becomes the child's whole command line. The
// result is the child's exit status, or 128 plus the signal number if a signal ended it.
int RunTool(const TempFolder& tmp, std::vector<std::string> args) {
    args.insert(args.begin(), kTool);
    return ChildProcess::Run(args, {{"TMPDIR", tmp.Path()}});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(KvLogger, RunsAppendLinesInTheFixedFormat) {
    TempFolder tmp;
    ASSERT_EQ(0, RunTool(tmp, {"[DEBUG] first run"}));
    ASSERT_EQ(0, RunTool(tmp, {"[INFO] 100% done %s %d", "[ERROR] third"}));

    const std::string log = LogOf(tmp);
    EXPECT_EQ(std::string::npos, log.find('\r'));
    ASSERT_EQ('\n', log.back());
    const auto lines = Lines(log);
    ASSERT_EQ(3u, lines.size());
    // Group 1 is the source file, group 2 the line number and group 3 the message, which must come
    // out unchanged: "%s %d" would be altered if the message were used as a format string.
    const std::regex shape(R"(^\[(.*kv_log_tool\.cpp):(\d+)\] \d\d:\d\d:\d\d - (.*)$)");
    const char* messages[] = {"[DEBUG] first run", "[INFO] 100% done %s %d", "[ERROR] third"};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
        EXPECT_EQ(messages[i], m[3].str());
    }
}

TEST(KvLogger, WritesNonAsciiAsUtf8) {
    TempFolder tmp;
    const std::string arabic = "\xD8\xB7\xD8\xA8\xD8\xA7\xD8\xB9\xD8\xA9";  // طباعة
    const std::string japanese = "\xE5\x8D\xB0\xE5\x88\xB7";                // 印刷
    ASSERT_EQ(0, RunTool(tmp, {"[DEBUG] " + arabic + " " + japanese}));
    EXPECT_NE(std::string::npos, LogOf(tmp).find("- [DEBUG] " + arabic + " " + japanese + "\n"));
}

// Four threads of 100 lines must give exactly 400. The 200 x characters at the end make each line
// long, so mixed or cut writes would fail the pattern.
TEST(KvLogger, ConcurrentLinesStayWhole) {
    TempFolder tmp;
    ASSERT_EQ(0, RunTool(tmp, {"--threads", "4", "100"}));
    const auto lines = Lines(LogOf(tmp));
    ASSERT_EQ(400u, lines.size());
    const std::regex whole(R"(^\[.*\] \d\d:\d\d:\d\d - \[INFO\] thread \d line \d+ x{200}$)");
    for (const auto& line : lines) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
}

// The child aborts right after logging, so a line still held in a buffer of the process would be
// lost.
TEST(KvLogger, ALineLoggedJustBeforeACrashIsKept) {
    TempFolder tmp;
    EXPECT_EQ(128 + SIGABRT, RunTool(tmp, {"--crash", "[ERROR] last words"}));
    EXPECT_NE(std::string::npos, LogOf(tmp).find("- [ERROR] last words\n"));
}

TEST(KvLogger, NoTemporaryFolderMeansNoLogAndNoFailure) {
    TempFolder tmp;
    const std::string notADir = tmp / "plain-file";
    TempFolder::WriteFile(notADir, "x");
    EXPECT_EQ(0, ChildProcess::Run({kTool, "[DEBUG] nowhere"}, {{"TMPDIR", notADir}}));
    EXPECT_EQ("x", TempFolder::ReadFile(notADir));
}

TEST(KvLogger, NeverFollowsASymlinkAtTheLogPath) {
    TempFolder tmp;
    const std::string victim = tmp / "victim.txt";
    TempFolder::WriteFile(victim, "keep");
    ASSERT_EQ(0, mkdir(PrivateDir(tmp).c_str(), 0700));
    ASSERT_EQ(0, symlink(victim.c_str(), (PrivateDir(tmp) + "/PilvoInstaller_log.txt").c_str()));

    EXPECT_EQ(0, RunTool(tmp, {"[DEBUG] planted"}));
    EXPECT_EQ("keep", TempFolder::ReadFile(victim));
}

TEST(KvLogger, RefusesAPrivateFolderThatIsASymlink) {
    TempFolder tmp;
    TempFolder elsewhere;
    ASSERT_EQ(0, symlink(elsewhere.Path().c_str(), PrivateDir(tmp).c_str()));

    EXPECT_EQ(0, RunTool(tmp, {"[DEBUG] planted folder"}));
    EXPECT_FALSE(TempFolder::Exists(elsewhere / "PilvoInstaller_log.txt"));
}

TEST(KvLogger, TightensALooseExistingFolder) {
    TempFolder tmp;
    ASSERT_EQ(0, mkdir(PrivateDir(tmp).c_str(), 0777));
    // mkdir's mode is reduced by the umask, for example 0777 to 0755 under 022; chmod is not, so
    // the folder really starts open to everyone.
    chmod(PrivateDir(tmp).c_str(), 0777);
    ASSERT_EQ(0, RunTool(tmp, {"[DEBUG] x"}));
    struct stat st;
    ASSERT_EQ(0, stat(PrivateDir(tmp).c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_NE(std::string::npos, LogOf(tmp).find("[DEBUG] x"));
}
