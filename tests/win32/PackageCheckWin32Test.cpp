// The check before an elevated launch, against the real WinVerifyTrust (run under wine). The
// signed programs beside this test are made at build time by sign-packages.sh.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/Platform.h"
#include "platform/Win32Text.h"

using KvDownloader::ElevatedLaunch;
using KvDownloader::ElevatedLaunchResult;
using KvDownloader::Narrow;
using KvDownloader::PackageTrust;
using KvDownloader::Platform;
using KvDownloader::Widen;

namespace {

std::string BesideTest(const std::string& name) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self(path, n);
    return Narrow(self.substr(0, self.find_last_of(L"\\/") + 1)) + name;
}

bool CanOpenForWriting(const std::string& path) {
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(h);
    return true;
}

}  // namespace

TEST(Win32PackageCheck, OnlyAnIntactSignatureByThePublisherIsTrusted) {
    const struct {
        const char* file;
        bool trusted;
        const char* reason;
    } table[] = {
        {"signed-publisher.exe", true, ""},
        {"kv_win32_child.exe", false, "not signed"},
        {"signed-other.exe", false,
         "signed by \"Other Corp\", not by \"" KV_PACKAGE_PUBLISHER "\""},
        {"signed-tampered.exe", false, "signature not trusted"},
        // The publisher's name alone is not enough: the certificate must chain to a trusted root.
        {"signed-self.exe", false, "not trusted"},
        {"missing.exe", false, "cannot be opened (error 2)"},
    };
    for (const auto& row : table) {
        const std::string path = BesideTest(row.file);
        const PackageTrust trust = Platform::CheckPackage(path, KV_PACKAGE_PUBLISHER);
        EXPECT_EQ(row.trusted, trust.trusted) << row.file << ": " << trust.reason;
        EXPECT_NE(std::string::npos, trust.reason.find(row.reason)) << trust.reason;
        EXPECT_EQ(row.trusted, trust.lock != nullptr) << row.file;
        Platform::ReleasePackage(trust.lock);
        // Whatever the answer, the file is not held once the check is over.
        const bool exists = GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(exists, CanOpenForWriting(path)) << row.file;
    }
}

// Between the check and the launch nobody may change the file, yet the launch itself works.
TEST(Win32PackageCheck, ACheckedPackageStaysUnchangedUntilItsLaunchIsOver) {
    const std::string package = BesideTest("signed-publisher.exe");
    const PackageTrust trust = Platform::CheckPackage(package, KV_PACKAGE_PUBLISHER);
    ASSERT_TRUE(trust.trusted) << trust.reason;
    EXPECT_FALSE(CanOpenForWriting(package));
    EXPECT_FALSE(DeleteFileW(Widen(package).c_str()));

    const ElevatedLaunch launch = Platform::LaunchElevated(package, " exit 5 0");
    Platform::ReleasePackage(trust.lock);
    ASSERT_EQ(ElevatedLaunchResult::Started, launch.result) << launch.error;
    unsigned long code = Platform::kStillActive;
    for (int i = 0; i < 200 && code == Platform::kStillActive; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Platform::GetProcessExitCode(launch.process, &code));
    }
    EXPECT_EQ(5u, code);
    Platform::CloseProcess(launch.process);
    EXPECT_TRUE(CanOpenForWriting(package));
}
