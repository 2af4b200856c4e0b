/*
 * Checks the two gates a downloaded package passes: the address it may come from, and whether the
 * file on disk could have been changed by another user. The second gate is tried on real files
 * whose modes, links and owners are set up in temporary folders. A refusal must carry a reason and
 * an acceptance must not.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/TempFolder.h"
#include "installmanager/PackageCheck.h"
#include "platform/Platform.h"

using namespace KvDownloader;
using KvTest::TempFolder;

// The second argument is the test switch: with true even an empty address passes, with false the
// scheme must be https in any letter case and followed by two slashes.
TEST(PackageCheck, OnlyHttpsAddressesInReleaseBuilds) {
    const struct {
        const char* url;
        bool release;
        bool test;
    } table[] = {
        {"https://cdn.pilvo.example/PilvoSetup_2.1.0_x64.exe", true, true},
        {"HTTPS://CDN.PILVO.EXAMPLE/PilvoSetup.exe", true, true},
        {"http://cdn.pilvo.example/PilvoSetup_2.1.0_x64.exe", false, true},
        {"ftp://cdn.pilvo.example/PilvoSetup.exe", false, true},
        {"https:/cdn.pilvo.example/PilvoSetup.exe", false, true},
        {"", false, true},
    };
    for (const auto& row : table) {
        EXPECT_EQ(PackageCheck::IsAddressAllowed(row.url, false), row.release) << row.url;
        EXPECT_EQ(PackageCheck::IsAddressAllowed(row.url, true), row.test) << row.url;
    }
}

// Who could have changed the file between the download and the elevated launch decides.
TEST(PackageCheck, RefusesFilesOtherUsersCouldHaveChanged) {
    // File and folder count together. Mode 0664 lets the group write, which matters in a 0755
    // folder but not in a 0700 one that others cannot enter. In a 0777 folder others could replace
    // even a 0600 file; the sticky bit of 01777 keeps them from deleting or renaming it.
    const struct {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        bool symlink;
        bool trusted;
    } table[] = {
        {"private folder", 0700, 0600, false, true},
        {"readable folder", 0755, 0644, false, true},
        {"group-writable file, nobody else can enter", 0700, 0664, false, true},
        {"group-writable file, others can enter", 0755, 0664, false, false},
        {"world-writable folder", 0777, 0600, false, false},
        {"sticky world-writable folder", 01777, 0600, false, true},
        {"symbolic link to a good file", 0700, 0600, true, false},
    };
    for (const auto& row : table) {
        TempFolder root;
        const std::string folder = root / "dl";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string real = folder + "/real.exe";
        TempFolder::WriteFile(real, "MZ package");
        ASSERT_EQ(chmod(real.c_str(), row.fileMode), 0);
        std::string package = real;
        if (row.symlink) {
            package = folder + "/PilvoSetup.exe";
            ASSERT_EQ(symlink(real.c_str(), package.c_str()), 0);
        }
        // chmod ignores the umask, so 0777 and 01777 are set exactly as the row says.
        ASSERT_EQ(chmod(folder.c_str(), row.folderMode), 0);

        const PackageTrust trust = Platform::CheckPackage(package, "Pilvo Software");
        EXPECT_EQ(trust.trusted, row.trusted) << row.name << ": " << trust.reason;
        EXPECT_EQ(trust.reason.empty(), row.trusted) << row.name;
        // Runs for refused packages too, so whatever lock CheckPackage returns must be accepted
        // here.
        Platform::ReleasePackage(trust.lock);
    }
}

TEST(PackageCheck, RefusesMissingFilesAndOtherOwners) {
    TempFolder root;
    EXPECT_FALSE(Platform::CheckPackage(root / "missing.exe", "Pilvo Software").trusted);
    EXPECT_FALSE(Platform::CheckPackage("", "Pilvo Software").trusted);
    EXPECT_FALSE(Platform::CheckPackage(root.Path(), "Pilvo Software").trusted);

    // Only the owner check below needs root; the missing file, the empty path and the folder have
    // been tried by now.
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const std::string package = root / "PilvoSetup.exe";
    TempFolder::WriteFile(package, "MZ package");
    ASSERT_EQ(chown(package.c_str(), 65534, 65534), 0);
    const PackageTrust trust = Platform::CheckPackage(package, "Pilvo Software");
    EXPECT_FALSE(trust.trusted);
    EXPECT_NE(trust.reason.find("another user"), std::string::npos) << trust.reason;
}
