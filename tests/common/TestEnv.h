#pragma once

#include <string>

namespace KvTest {

// Gives the test process a private HOME, TMPDIR and XDG folders inside the build tree, so
// nothing a test does reaches the real user's settings or the shared /tmp. Removed at exit
// unless KV_KEEP_TEST_TMP is set.
class TestEnv {
public:
    static void Init();
    // The folder this process owns; every other test folder is made inside it.
    static const std::string& Root();
    // Where tests save screenshots for people to look at: <build>/screenshots.
    static std::string ScreenshotDir();
};

}  // namespace KvTest
