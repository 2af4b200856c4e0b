#include <gtest/gtest.h>

#include <string>

#include "filemanager/ConfigManager.h"

using KvDownloader::ConfigManager;

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

}  // namespace

// A package name is kept while the file system takes it: Windows counts UTF-16 units against
// its 255, Linux the name's bytes. A name it would refuse falls back to the usual name.
TEST(PackageFileName, LengthIsCountedAsTheFileSystemCountsIt) {
    const std::string a = "\xC3\xA4";              // 2 bytes, 1 unit
    const std::string sun = "\xE6\x97\xA5";        // 3 bytes, 1 unit
    const std::string smile = "\xF0\x9F\x98\x80";  // 4 bytes, 2 units
    const struct {
        const char* name;
        std::string file;
        bool keptOnWindows;
        bool keptOnLinux;
    } cases[] = {
        {"255 ASCII", std::string(255, 'x'), true, true},
        {"256 ASCII", std::string(256, 'x'), false, false},
        {"254 bytes of 2-byte letters", Repeat(a, 125) + ".exe", true, true},
        {"258 bytes of 2-byte letters", Repeat(a, 127) + ".exe", true, false},
        {"255 2-byte letters", Repeat(a, 255), true, false},
        {"256 2-byte letters", Repeat(a, 256), false, false},
        {"253 bytes of 3-byte letters", Repeat(sun, 83) + ".exe", true, true},
        {"256 bytes of 3-byte letters", Repeat(sun, 84) + ".exe", true, false},
        {"254 units of surrogate pairs", Repeat(smile, 125) + ".exe", true, false},
        {"256 units of surrogate pairs", Repeat(smile, 126) + ".exe", false, false},
    };
#ifdef _WIN32
    const bool windows = true;
#else
    const bool windows = false;
#endif
    for (const auto& c : cases) {
        const bool kept = windows ? c.keptOnWindows : c.keptOnLinux;
        EXPECT_EQ(ConfigManager::PackageFileName(
                      wxString::FromUTF8("https://cdn.example/win/" + c.file + "?sig=1")),
                  kept ? wxString::FromUTF8(c.file) : wxString(ConfigManager::kFallbackPackageName))
            << c.name;
    }
}
