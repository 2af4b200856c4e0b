/*
 * Exercises the file, disk space and process queries of the shared FileManager against the real
 * system. The process tests start a renamed copy of /bin/sleep, or a shell command that keeps a
 * file open, and poll until the system shows it. LogWatch is created after the setup, just before
 * the calls whose messages are compared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filename.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <memory>
#include <thread>

#include "common/ChildProcess.h"
#include "common/LogWatch.h"
#include "common/TempFolder.h"
#include "filemanager/FileManager.h"

using KvDownloader::DiskSpace;
using KvDownloader::FileManager;
using KvTest::ChildProcess;
using KvTest::LogWatch;
using KvTest::TempFolder;

namespace {

FileManager& Files() {
    return *FileManager::GetInstance();
}

wxString W(const std::string& s) {
    return wxString::FromUTF8(s);
}

// Tries the condition up to 250 times with 20 ms between, so it gives up after about five seconds
// plus the time the condition itself takes. A child that was just started may not have reached its
// program yet, so process checks wait here first.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 250; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A long-running process whose executable carries the given file name.
std::unique_ptr<ChildProcess> RunNamed(const TempFolder& dir, const std::string& name) {
    const std::string exe = dir / name;
    // Without options copy_file fails if the target exists, so a name can be used only once in
    // each folder.
    std::filesystem::copy_file("/bin/sleep", exe);
    chmod(exe.c_str(), 0755);
    // The copy sleeps for 30 seconds, well beyond the five or so that Eventually waits for it.
    return std::make_unique<ChildProcess>(std::vector<std::string>{exe, "30"});
}

}  // namespace

TEST(FileManager, GetInstanceIsOneObject) {
    EXPECT_EQ(FileManager::GetInstance(), FileManager::GetInstance());
}

TEST(FileManager, MergeJoinsPartsInOrderAndDeletesThem) {
    TempFolder tmp;
    wxArrayString parts;
    // The second part is 3 << 20 = 3145728 bytes, and the third is empty: it must neither stop the
    // merge nor be left on disk.
    const std::string contents[] = {"first-", std::string(3 << 20, 'x'), "", "-last"};
    for (size_t i = 0; i < 4; ++i) {
        const std::string part = tmp / ("part" + std::to_string(i));
        TempFolder::WriteFile(part, contents[i]);
        parts.Add(W(part));
    }
    // The output already exists, so the merge has to replace its contents and not append to them.
    TempFolder::WriteFile(tmp / "out", "old content that must go");
    LogWatch log;

    ASSERT_TRUE(Files().MergeFiles(parts, W(tmp / "out")));
    EXPECT_EQ(contents[0] + contents[1] + contents[2] + contents[3],
              TempFolder::ReadFile(tmp / "out"));
    for (const auto& part : parts) {
        EXPECT_FALSE(TempFolder::Exists(part.utf8_string()));
    }
    EXPECT_NE(std::string::npos,
              log.Messages().find("[DEBUG] merge file success, save path:" + tmp / "out"));
}

TEST(FileManager, MergeRefusesEmptyInputsAndKeepsUnmergedPartsOnFailure) {
    TempFolder tmp;
    EXPECT_FALSE(Files().MergeFiles(wxArrayString(), W(tmp / "out")));
    EXPECT_FALSE(TempFolder::Exists(tmp / "out"));
    wxArrayString one;
    one.Add(W(tmp / "a"));
    EXPECT_FALSE(Files().MergeFiles(one, wxString()));

    TempFolder::WriteFile(tmp / "a", "AAA");
    TempFolder::WriteFile(tmp / "c", "CCC");
    wxArrayString parts;
    parts.Add(W(tmp / "a"));
    parts.Add(W(tmp / "missing"));
    parts.Add(W(tmp / "c"));
    LogWatch log;
    // Parts are joined and deleted one at a time. "a" is already merged and gone when "missing"
    // fails to open, and the merge stops there with "c" untouched. A failed merge therefore leaves
    // a partial output, here "AAA", and the same list cannot simply be merged again.
    EXPECT_FALSE(Files().MergeFiles(parts, W(tmp / "out")));
    EXPECT_FALSE(TempFolder::Exists(tmp / "a"));
    EXPECT_EQ("CCC", TempFolder::ReadFile(tmp / "c"));
    EXPECT_EQ("AAA", TempFolder::ReadFile(tmp / "out"));
    EXPECT_NE(std::string::npos, log.Messages().find("[ERROR] open input file error\n"));

    // The output's folder does not exist, and "c" must survive this kind of failure too.
    EXPECT_FALSE(Files().MergeFiles(parts, W(tmp / "no-such-dir/out")));
    EXPECT_NE(std::string::npos, log.Messages().find("[ERROR] open output file error\n"));
    EXPECT_EQ("CCC", TempFolder::ReadFile(tmp / "c"));
}

TEST(FileManager, FileQueries) {
    TempFolder tmp;
    TempFolder::WriteFile(tmp / "f", "12345");
    EXPECT_TRUE(Files().IsPathExist(W(tmp / "f")));
    EXPECT_TRUE(Files().IsPathExist(W(tmp.Path())));
    EXPECT_FALSE(Files().IsPathExist(W(tmp / "missing")));
    EXPECT_EQ(wxULongLong(5), Files().GetFileSize(W(tmp / "f")));
    // A missing file gives wxInvalidSize and not 0, which keeps it apart from an empty one.
    EXPECT_EQ(wxInvalidSize, Files().GetFileSize(W(tmp / "missing")));

    EXPECT_FALSE(Files().RemoveFile(wxString()));
    EXPECT_FALSE(Files().RemoveFile(W(tmp / "missing")));
    EXPECT_TRUE(Files().RemoveFile(W(tmp / "f")));
    EXPECT_FALSE(TempFolder::Exists(tmp / "f"));
}

TEST(FileManager, SpaceRuleCountsWholeMiBAndGivesWayWhenUnsure) {
    const std::uint64_t MiB = 1048576;
    // One byte short of 1024 MiB is refused when 1024 are needed, and 5 bytes over 3072 MiB change
    // nothing. A failed query passes, and so does a reading of 0 free bytes, while a reading of 1
    // byte is refused. A need of zero or less is met by 10 MiB.
    struct Case {
        bool ok;
        std::uint64_t freeBytes;
        int neededMiB;
        bool enough;
    } cases[] = {
        {true, 1024 * MiB, 1024, true},
        {true, 1024 * MiB - 1, 1024, false},
        {true, 3072 * MiB + 5, 3072, true},
        {true, 1, 1024, false},
        {true, 0, 1024, true},
        {false, 0, 1024, true},
        {true, 10 * MiB, 0, true},
        {true, 10 * MiB, -5, true},
    };
    for (const Case& c : cases) {
        DiskSpace space;
        space.ok = c.ok;
        space.freeBytes = c.freeBytes;
        EXPECT_EQ(c.enough, FileManager::IsSpaceEnough(space, c.neededMiB))
            << c.ok << " " << c.freeBytes << " " << c.neededMiB;
    }
}

TEST(FileManager, DiskSpaceOfAFolderStillToBeMade) {
    TempFolder tmp;
    // None of these folders exists. A failed query counts as enough, so the first check alone
    // would not show that the disk was read; the refusal after it does.
    const wxString future = W(tmp / "Pilvo/not/yet/");
    EXPECT_TRUE(Files().HasEnoughDiskSpace(future, 1));
    // No disk holds 2 PiB, so the query must have reached the real file system.
    EXPECT_FALSE(Files().HasEnoughDiskSpace(future, INT_MAX));
}

TEST(FileManager, RunningProductProgramsAreFoundByExactNameInTableOrder) {
    TempFolder tmp;
    auto lower = RunNamed(tmp, "pilvo-worker.exe");
    // Waiting for the lower-case copy first matters: otherwise the empty list below could just
    // mean that it had not started yet.
    ASSERT_TRUE(Eventually([] { return Files().IsProcessRunning("pilvo-worker.exe"); }));
    EXPECT_FALSE(Files().IsProcessRunning("Pilvo-worker.exe"));
    EXPECT_TRUE(Files().GetRunningProcesses().empty());

    // The worker starts before the product but is listed after it, so the order does not come from
    // the start times. Linux keeps only 15 bytes of a process's short name and "Pilvo-worker.exe"
    // has 16, so a match on that short name would miss it.
    auto worker = RunNamed(tmp, "Pilvo-worker.exe");
    auto product = RunNamed(tmp, "Pilvo.exe");
    ASSERT_TRUE(Eventually([] { return Files().GetRunningProcesses().size() == 2; }));
    // Created after the polling, because each earlier call that found a program could have logged
    // it as well.
    LogWatch log;
    const wxArrayString running = Files().GetRunningProcesses();
    ASSERT_EQ(2u, running.size());
    EXPECT_EQ("Pilvo.exe", running[0]);
    EXPECT_EQ("Pilvo-worker.exe", running[1]);
    EXPECT_EQ(
        "[DEBUG] Found running process: Pilvo.exe\n"
        "[DEBUG] Found running process: Pilvo-worker.exe\n",
        log.Messages());
}

TEST(FileManager, AFileIsInUseWhileAnotherProcessHoldsIt) {
    TempFolder tmp;
    const std::string file = tmp / "PilvoSetup.exe";
    TempFolder::WriteFile(file, "package");
    EXPECT_FALSE(Files().IsFileInUse(W(tmp / "missing.exe")));
    EXPECT_FALSE(Files().IsFileInUse(W(file)));
    {
        // Our own open handle does not count: we are the one about to delete it.
        wxFile own(W(file));
        EXPECT_FALSE(Files().IsFileInUse(W(file)));
    }

    // The argument after the script becomes $0, and the quotes keep a path with spaces whole. exec
    // turns the shell itself into sleep, so the process that Kill ends is the one holding the
    // file.
    ChildProcess holder({"/bin/sh", "-c", "exec sleep 30 < \"$0\"", file});
    LogWatch log;
    ASSERT_TRUE(Eventually([&] { return Files().IsFileInUse(W(file)); }));
    EXPECT_NE(std::string::npos, log.Messages().find("[DEBUG] File is in use: " + file + "\n"));
    holder.Kill();
    // There is no polling here, so the check relies on the holder being gone and its handle closed
    // when Kill returns.
    EXPECT_FALSE(Files().IsFileInUse(W(file)));
}

TEST(FileManager, UnusedFolderHelpers) {
    TempFolder tmp;
    const std::string root = tmp / "root";
    ASSERT_TRUE(Files().CreateDir(W(root)));
    EXPECT_TRUE(Files().CreateDir(W(root)));
    EXPECT_FALSE(Files().CreateDir(W(tmp / "a/b")));  // no parents are made
    ASSERT_TRUE(Files().CreateDir(W(root + "/sub")));
    TempFolder::WriteFile(root + "/one", "1234");
    TempFolder::WriteFile(root + "/.hidden", "123456789");
    TempFolder::WriteFile(root + "/sub/two", "12");
    // 4 bytes in "one" and 2 in "sub/two" make 6: subfolders are counted, but the 9 bytes of
    // ".hidden" are not.
    EXPECT_EQ(wxULongLong(6), Files().GetDirSize(W(root)));
    EXPECT_EQ(wxULongLong(0), Files().GetDirSize(W(tmp / "missing")));

    EXPECT_TRUE(Files().CheckDirWritable(W(root)));
    LogWatch log;
    EXPECT_FALSE(Files().CheckDirWritable(W(tmp / "missing")));
    EXPECT_EQ("[DEBUG] open File Fail: " + tmp / "missing" + "\n", log.Messages());
}
