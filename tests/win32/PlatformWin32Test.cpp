// The Win32 half of the platform layer against the real calls (run under wine).
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/Win32Text.h"

using KvDownloader::DesktopStart;
using KvDownloader::ElevatedLaunch;
using KvDownloader::ElevatedLaunchResult;
using KvDownloader::Narrow;
using KvDownloader::Platform;
using KvDownloader::Widen;

namespace {

// The folder comes without a trailing backslash, so callers put one before the file name.
std::string ExeDir() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return Narrow(dir.substr(0, dir.find_last_of(L"\\/")));
}

// The process id keeps runs at the same time from sharing files. Nothing is created here; each
// test deletes what it makes.
std::string TestFile(const std::string& name) {
    return Platform::TempDir() + "\\kv-win32-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

// A child started directly, ended when the test is done with it.
class Child {
public:
    // With no separate program name, Windows takes the program from the start of the command line,
    // so a path that may contain spaces must come in quotes.
    explicit Child(const std::string& commandLine) {
        std::wstring line = Widen(commandLine);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into the command line, hence the pointer into a local, writable
        // copy.
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &m_info)) {
            // A null process handle marks the failed start, for Started() and for the destructor.
            m_info = {};
        }
    }
    ~Child() {
        if (m_info.hProcess) {
            TerminateProcess(m_info.hProcess, 0);
            // TerminateProcess only asks for the end; the wait gives the child up to five seconds
            // to be gone before its handles are closed.
            WaitForSingleObject(m_info.hProcess, 5000);
            CloseHandle(m_info.hProcess);
            CloseHandle(m_info.hThread);
        }
    }
    bool Started() const { return m_info.hProcess != nullptr; }

private:
    PROCESS_INFORMATION m_info = {};
};

// The comparison is exact, including case.
bool IsRunning(const std::string& name) {
    const auto names = Platform::RunningProcessNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Value(const std::string& key, const std::string& name) {
    // This text survives when GetUserValue stores nothing, which tells a missing value from one
    // that was read.
    std::string value = "<none>";
    Platform::GetUserValue(key, name, &value);
    return value;
}

}  // namespace

TEST(Win32Registry, ValuesRoundTripUnderTheCurrentUser) {
    for (const char* key : {"SOFTWARE\\PLAPP", "SOFTWARE\\Pilvo_pro"}) {
        // Keys left by an earlier run would break the checks for absence below. The results are
        // ignored, since the keys may well not exist.
        RegDeleteTreeW(HKEY_CURRENT_USER, Widen(key).c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, Widen(key).c_str());
    }
    EXPECT_FALSE(Platform::UserKeyExists("SOFTWARE\\PLAPP"));
    EXPECT_FALSE(Platform::CanWriteUserKey("SOFTWARE\\PLAPP"));
    // Writing a value does not create its key; CreateUserKey has to come first.
    EXPECT_FALSE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "de"));
    EXPECT_FALSE(Platform::CreateUserKey(""));

    ASSERT_TRUE(Platform::CreateUserKey("SOFTWARE\\PLAPP"));
    // Registry key names ignore case, so the key made as SOFTWARE is found as Software.
    EXPECT_TRUE(Platform::UserKeyExists("Software\\PLAPP"));
    EXPECT_TRUE(Platform::CanWriteUserKey("SOFTWARE\\PLAPP"));
    ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "pt-br"));
    EXPECT_EQ("pt-br", Value("Software\\PLAPP", "locale"));
    EXPECT_EQ("<none>", Value("Software\\PLAPP", "other"));

    // The two Japanese characters at the end check the way from UTF-8 to UTF-16 and back.
    const std::string name = "PilvoSetup_S_2.1.0_x64.exe \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_TRUE(Platform::CreateUserKey("SOFTWARE\\Pilvo_pro"));
    ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\Pilvo_pro", "SetupExeFile", name));
    EXPECT_EQ(name, Value("SOFTWARE\\Pilvo_pro", "SetupExeFile"));

    // Stored as a plain string value, as the installed product reads it.
    wchar_t data[128] = {};
    // The size is in bytes, not characters.
    DWORD size = sizeof(data);
    DWORD type = 0;
    // Read with the system call and not through Platform, so that a mistake shared by its writing
    // and reading would still show. RRF_RT_ANY accepts any type, which leaves the judgement to the
    // check of type.
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Pilvo_pro",
                                          L"SetupExeFile", RRF_RT_ANY, &type, data, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(Widen(name), std::wstring(data));

    ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\Pilvo_pro", "SetupExeFile", ""));
    // Storing an empty string succeeds, yet reading it back counts as having no value.
    EXPECT_EQ("<none>", Value("SOFTWARE\\Pilvo_pro", "SetupExeFile"));
}

TEST(Win32Processes, AProductProgramIsFoundByItsExactName) {
    // The child lives until the end of the test, so it is running during each check.
    Child worker("\"" + ExeDir() + "\\Pilvo-worker.exe\" sleep 30000");
    ASSERT_TRUE(worker.Started());
    EXPECT_TRUE(IsRunning("Pilvo-worker.exe"));
    EXPECT_FALSE(IsRunning("pilvo-worker.exe"));
    EXPECT_TRUE(IsRunning("kv_win32_tests.exe"));
}

TEST(Win32Files, AFileHeldWithoutSharingIsInUse) {
    const std::string path = TestFile("held.bin");
    // A share mode of 0 refuses every other open while this handle exists.
    HANDLE held = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_TRUE(Platform::IsFileInUse(path));
    CloseHandle(held);
    EXPECT_FALSE(Platform::IsFileInUse(path));
    EXPECT_TRUE(DeleteFileW(Widen(path).c_str()));
    // A file that does not exist counts as not in use.
    EXPECT_FALSE(Platform::IsFileInUse(path));
}

TEST(Win32Files, TempFolderAndLogFilesWork) {
    const std::string dir = Platform::TempDir();
    ASSERT_FALSE(dir.empty());
    // TestFile adds its own backslash after this folder.
    EXPECT_NE('\\', dir.back());
    const std::string path = TestFile("log.txt");
    int fd = Platform::CreateTruncate(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(3, _write(fd, "one", 3));
    _close(fd);
    // The second open must keep what the first wrote: 3 + 3 = 6 bytes, where truncating would
    // leave 3.
    fd = Platform::OpenAppend(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(3, _write(fd, "two", 3));
    _close(fd);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    ASSERT_TRUE(GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &attributes));
    EXPECT_EQ(6u, attributes.nFileSizeLow);
    DeleteFileW(Widen(path).c_str());
}

// A refused open says why with the system's error code, for both ways of opening.
TEST(Win32Files, ARefusedOpenReportsTheSystemsError) {
    const std::string held = TestFile("held.txt");
    const HANDLE holder = CreateFileW(Widen(held).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    const struct {
        const char* name;
        std::string path;
        unsigned long error;
    } cases[] = {
        {"missing folder", TestFile("missing\\file.txt"), ERROR_PATH_NOT_FOUND},
        {"a folder", Platform::TempDir(), ERROR_ACCESS_DENIED},
        {"held without sharing", held, ERROR_SHARING_VIOLATION},
    };
    // Both functions share one signature, so the same three cases run through each, six refused
    // opens in all.
    int (*const opens[])(const std::string&, unsigned long*) = {Platform::OpenAppend,
                                                                Platform::CreateTruncate};
    for (const auto open : opens) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // A value none of the cases expects, so a call that leaves error untouched fails the
            // check.
            unsigned long error = 12345;
            EXPECT_EQ(-1, open(c.path, &error));
            EXPECT_EQ(c.error, error);
        }
    }
    CloseHandle(holder);
    unsigned long error = 12345;
    // With the holder closed the same path opens, and success sets the error to 0 instead of
    // leaving the old value.
    const int fd = Platform::OpenAppend(held, &error);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(0u, error);
    _close(fd);
    DeleteFileW(Widen(held).c_str());
}

// Only a small regular file is read: not a folder, not one past the limit, not a device.
TEST(Win32Files, OnlySmallRegularFilesAreRead) {
    const std::string path = TestFile("small.txt");
    const int fd = Platform::CreateTruncate(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(5, _write(fd, "a=b\r\n", 5));
    _close(fd);
    std::string content = "unchanged";
    // The file has exactly five bytes, so a limit of 5 still admits it and 4 does not. The CR LF
    // must come back as written.
    EXPECT_TRUE(Platform::ReadSmallFile(path, 5, &content));
    EXPECT_EQ("a=b\r\n", content);
    content = "unchanged";
    EXPECT_FALSE(Platform::ReadSmallFile(path, 4, &content));
    EXPECT_FALSE(Platform::ReadSmallFile(Platform::TempDir(), 1 << 20, &content));
    EXPECT_FALSE(Platform::ReadSmallFile("NUL", 1 << 20, &content));
    EXPECT_FALSE(Platform::ReadSmallFile(TestFile("missing.txt"), 1 << 20, &content));
    // Holds for all four refusals above: the caller's string is left alone.
    EXPECT_EQ("unchanged", content);
    // A refused read leaves the file free to delete.
    EXPECT_TRUE(DeleteFileW(Widen(path).c_str()));
}

TEST(Win32Machine, DiskMemoryProcessorAndPaths) {
    // The path names an install folder, not a drive root; the answer is for the drive that holds
    // it.
    const KvDownloader::DiskSpace c = Platform::QueryDiskSpace("C:\\Program Files\\Pilvo\\");
    ASSERT_TRUE(c.ok);
    EXPECT_GT(c.totalBytes, 0u);
    EXPECT_LE(c.freeBytes, c.totalBytes);
    // An empty path still gets an answer, while a drive that is not there does not. The machine
    // running this must have no drive Q.
    EXPECT_TRUE(Platform::QueryDiskSpace("").ok);
    EXPECT_FALSE(Platform::QueryDiskSpace("Q:\\Programs\\Pilvo\\").ok);

    MEMORYSTATUSEX status = {};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in beforehand.
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(status.ullTotalPhys, Platform::TotalMemoryBytes());
    EXPECT_GT(Platform::TotalMemoryBytes(), 0u);

    EXPECT_FALSE(Platform::ProcessorName().empty());
    // The root ends with a backslash, unlike the temp folder.
    EXPECT_EQ("C:\\Program Files\\", Platform::ProgramFilesRoot());
    EXPECT_EQ('\\', Platform::PathSeparator());
}

TEST(Win32Machine, UuidComesFromWmiWithEveryStepLogged) {
    std::vector<std::string> steps;
    const std::string uuid =
        Platform::MachineUuid([&steps](const std::string& line) { steps.push_back(line); });
    // Built after the call, because the last line contains the UUID as returned, before any
    // trimming. Comparing whole lists pins the order of the steps and rules out extra ones.
    const std::vector<std::string> expected = {
        "getSysUUID: CoInitializeEx ok, hres=0x00000000, owned=1",
        "getSysUUID: CoInitializeSecurity ok, hres=0x00000000",
        "getSysUUID: CoCreateInstance ok",
        "getSysUUID: ConnectServer ok",
        "getSysUUID: CoSetProxyBlanket ok",
        "getSysUUID: ExecQuery ok",
        "getSysUUID: uuid=" + uuid,
    };
    EXPECT_EQ(expected, steps);
    // If there is nothing but white space, find_last_not_of gives npos, and npos + 1 wraps to 0:
    // the result is empty and the length check stops the test.
    std::string trimmed = uuid.substr(0, uuid.find_last_not_of(" \t\r\n") + 1);
    ASSERT_EQ(36u, trimmed.size()) << uuid;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        // A UUID is 32 hex digits in groups of 8, 4, 4, 4 and 12, which puts dashes at 8, 13, 18
        // and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_TRUE(dash ? trimmed[i] == '-' : isxdigit(static_cast<unsigned char>(trimmed[i])))
            << uuid;
    }

    // A second call finds COM already set up in another mode and still answers. (Windows
    // also answers that the security was set too late; wine sets it again.)
    steps.clear();
    // Puts this thread in a single-threaded apartment first, so the call's own CoInitializeEx is
    // answered with 0x80010106, RPC_E_CHANGED_MODE. The CoUninitialize below balances this line.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(uuid, Platform::MachineUuid([&steps](const std::string& l) { steps.push_back(l); }));
    CoUninitialize();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ("getSysUUID: CoInitializeEx ok, hres=0x80010106, owned=0", steps[0]);
    // rfind from position 0 tests for a prefix; the code after 0x is left open because it differs
    // between systems.
    EXPECT_EQ(0u, steps[1].rfind("getSysUUID: CoInitializeSecurity ok, hres=0x", 0)) << steps[1];
}

TEST(Win32Launch, AnElevatedChildsExitCodeIsReadByPolling) {
    const ElevatedLaunch launch =
        Platform::LaunchElevated(ExeDir() + "\\kv_win32_child.exe", " exit 7 500");
    ASSERT_EQ(ElevatedLaunchResult::Started, launch.result) << launch.error;
    ASSERT_NE(nullptr, launch.process);

    unsigned long code = 0;
    // The first query has to find the child still running, which shows that the launch does not
    // wait for it to end.
    ASSERT_TRUE(Platform::GetProcessExitCode(launch.process, &code));
    EXPECT_EQ(Platform::kStillActive, code);
    // At most 200 rounds of 50 ms, about ten seconds. A child that never ends leaves the
    // still-active code, and the check for 7 fails instead of hanging.
    for (int i = 0; i < 200 && code == Platform::kStillActive; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Platform::GetProcessExitCode(launch.process, &code));
    }
    EXPECT_EQ(7u, code);
    Platform::CloseProcess(launch.process);
}

TEST(Win32Launch, AMissingProgramFails) {
    const ElevatedLaunch launch = Platform::LaunchElevated(ExeDir() + "\\missing.exe", "/S");
    EXPECT_EQ(ElevatedLaunchResult::Failed, launch.result);
    // A failed launch gives no handle, so there is nothing to close.
    EXPECT_EQ(nullptr, launch.process);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_FILE_NOT_FOUND), launch.error);
    unsigned long code = 0;
    // A null process is answered with false.
    EXPECT_FALSE(Platform::GetProcessExitCode(nullptr, &code));
}

// Wine gives its programs an elevated token, as "Run as administrator" does: a program we
// start for the user must then come from the desktop's shell, not from us.
TEST(Win32Launch, ElevatedWeHaveTheDesktopsShellStartPrograms) {
    // The shell is expected to start the program only when this process is elevated, so the rest
    // would prove nothing otherwise.
    ASSERT_TRUE(Platform::IsElevated());
    const std::string child = ExeDir() + "\\kv_win32_child.exe";
    const std::wstring record = Widen(child + ".parent");
    // A record from an earlier run would be taken for this child's answer.
    DeleteFileW(record.c_str());

    std::string error;
    ASSERT_EQ(DesktopStart::Started, Platform::StartAsDesktopUser(child, ExeDir(), &error))
        << error;
    std::wstring parent;
    // The record appears some time after the start. Until then the file is missing or empty,
    // parent stays empty and the loop tries again, for about ten seconds.
    for (int i = 0; i < 200 && parent.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(child + ".parent", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // The bytes are taken as raw wide characters, two bytes each on Windows; the division
        // drops an odd byte at the end.
        parent.assign(reinterpret_cast<const wchar_t*>(bytes.data()),
                      bytes.size() / sizeof(wchar_t));
    }
    DeleteFileW(record.c_str());
    // explorer.exe is the desktop's shell; a direct start would have named this test program as
    // the parent.
    EXPECT_EQ(L"explorer.exe", parent);
}
