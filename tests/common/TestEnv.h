#pragma once

#include <string>

namespace KvTest {

// Gives the test process a private HOME, TMPDIR and XDG folders inside the build tree (on
// Windows a private TMP and TEMP), so nothing a test does reaches the real user's settings
// or the shared /tmp. Removed at exit
// unless KV_KEEP_TEST_TMP is set.
class TestEnv {
public:
    static void Init();
    // The folder this process owns; every other test folder is made inside it.
    static const std::string& Root();
    // A new folder named prefix + a random suffix, only for this user; empty on failure.
    static std::string MakeUniqueFolder(const std::string& prefix);
    // Where tests save screenshots for people to look at: <build>/screenshots.
    static std::string ScreenshotDir();
};

}  // namespace KvTest
