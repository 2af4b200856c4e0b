#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/TempFolder.h"
#include "platform/Platform.h"

using KvDownloader::Platform;
using KvTest::TempFolder;

// A refused open says why in the system's own error number, for both ways of opening; errno
// is spoiled on purpose first, so only the reported number can pass.
TEST(PlatformFiles, ARefusedOpenReportsTheSystemsError) {
    TempFolder folder;
    const std::string link = folder / "link";
    ASSERT_EQ(symlink((folder / "target").c_str(), link.c_str()), 0);
    const struct {
        const char* name;
        std::string path;
        unsigned long error;
    } cases[] = {
        {"missing folder", folder / "missing/file", ENOENT},
        {"link at the name", link, ELOOP},
        {"a folder", folder.Path(), EISDIR},
        {"no name", "", ENOENT},
    };
    int (*const opens[])(const std::string&, unsigned long*) = {Platform::OpenAppend,
                                                                Platform::CreateTruncate};
    for (const auto open : opens) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            unsigned long error = 12345;
            errno = EPERM;
            EXPECT_EQ(open(c.path, &error), -1);
            EXPECT_EQ(error, c.error);
        }
        unsigned long error = 12345;
        const int fd = open(folder / "file", &error);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(error, 0u);
        close(fd);
    }
    EXPECT_FALSE(TempFolder::Exists(folder / "target"));
}
