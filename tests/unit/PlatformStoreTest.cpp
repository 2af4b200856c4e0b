/*
 * Checks the per-user key store that stands in for the registry as files, and the choice of the
 * private temporary folder. The store tests share a fixture that redirects XDG_CONFIG_HOME, so
 * both the calls and the files behind them can be inspected. Several tests swap a key file or
 * folder for a link, pipe, oversized file or the like. Reading must then report no value, while
 * setting a value must put a regular file in its place.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/TempFolder.h"
#include "platform/Platform.h"

using KvDownloader::Platform;
using KvTest::TempFolder;

namespace {

// Every test gets a config folder of its own, so keys never leak between tests.
class PlatformStore : public testing::Test {
protected:
    // Has to run before the first store call of a test, since the store finds its folder through
    // this variable.
    void SetUp() override {
        m_saved = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
    }
    void TearDown() override { setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1); }

    // A key is a file below this folder with its path in lower case: SOFTWARE\PLAPP becomes
    // software/plapp.key.
    std::string StoreRoot() const { return m_config / "PilvoInstaller/registry"; }

    TempFolder m_config;
    std::string m_saved;
};

std::string Get(const std::string& key, const std::string& name) {
    // The marker tells a value that was not found from one that was read, because a failed read
    // must leave the string untouched.
    std::string value = "<none>";
    Platform::GetUserValue(key, name, &value);
    return value;
}

}  // namespace

// A value can be set only in a key that exists, so the same call fails before CreateUserKey and
// succeeds after it. Other letter cases reach the same value, and writing as Locale replaces
// locale instead of adding a second entry.
TEST_F(PlatformStore, ValuesRoundTripIgnoringLetterCaseOfKeysAndNames) {
    EXPECT_FALSE(Platform::UserKeyExists("SOFTWARE\\PLAPP"));
    EXPECT_FALSE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "de"));
    ASSERT_TRUE(Platform::CreateUserKey("SOFTWARE\\PLAPP"));
    EXPECT_TRUE(Platform::UserKeyExists("Software\\plapp"));
    EXPECT_TRUE(Platform::CanWriteUserKey("SOFTWARE\\PLAPP"));

    ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "pt-br"));
    EXPECT_EQ("pt-br", Get("Software\\PLAPP", "LOCALE"));
    ASSERT_TRUE(Platform::SetUserValue("software\\plapp", "Locale", "de"));
    EXPECT_EQ("de", Get("SOFTWARE\\PLAPP", "locale"));
    EXPECT_EQ("<none>", Get("SOFTWARE\\PLAPP", "other"));
    EXPECT_EQ("<none>", Get("SOFTWARE\\Pilvo_pro", "locale"));
}

TEST_F(PlatformStore, AwkwardTextSurvivesAndOtherValuesStay) {
    ASSERT_TRUE(Platform::CreateUserKey("SOFTWARE\\Pilvo_pro"));
    // The file holds one name=value line per value, so an equals sign, backslash or line end in
    // the text would break it if written as it is. The name used below has two of these as well.
    const std::string awkward = "a=b\\c\nd\re \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\Pilvo_pro", "SetupExeFile", "x.exe"));
    ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\Pilvo_pro", "odd=name\\", awkward));
    EXPECT_EQ(awkward, Get("SOFTWARE\\Pilvo_pro", "odd=name\\"));
    EXPECT_EQ("x.exe", Get("SOFTWARE\\Pilvo_pro", "SetupExeFile"));

    // An empty value reads as absent, as a zero-sized registry value does.
    ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\Pilvo_pro", "SetupExeFile", ""));
    EXPECT_EQ("<none>", Get("SOFTWARE\\Pilvo_pro", "SetupExeFile"));

    // Replaced whole: no temporary file is left beside the key.
    for (const auto& entry : std::filesystem::directory_iterator(StoreRoot() + "/software")) {
        EXPECT_EQ(".key", entry.path().extension()) << entry.path();
    }
}

TEST_F(PlatformStore, KeysThatCouldLeaveTheStoreAreRefused) {
    // Empty keys, parent steps, slashes and empty parts from doubled, leading or trailing
    // backslashes are refused, both for creating and for looking up.
    for (const char* key : {"", "..\\escape", "SOFTWARE\\..\\..\\escape", "SOFTWARE\\\\PLAPP",
                            "SOFTWARE\\", "a/b", "\\SOFTWARE"}) {
        EXPECT_FALSE(Platform::CreateUserKey(key)) << key;
        EXPECT_FALSE(Platform::UserKeyExists(key)) << key;
    }
    EXPECT_FALSE(TempFolder::Exists(m_config / "escape.key"));
}

TEST_F(PlatformStore, AStoreThatCannotBeMadeFailsCleanly) {
    // A plain file where the store's folder belongs makes creating any folder below it fail.
    TempFolder::WriteFile(m_config / "PilvoInstaller", "not a folder");
    EXPECT_FALSE(Platform::CreateUserKey("SOFTWARE\\PLAPP"));
    EXPECT_FALSE(Platform::UserKeyExists("SOFTWARE\\PLAPP"));
    EXPECT_FALSE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "en"));
}

// A key file swapped for something that is no small regular file is not read: not a device
// that never ends, not a pipe that never answers.
TEST_F(PlatformStore, KeyFilesThatAreNoSmallRegularFilesAreNotRead) {
    ASSERT_TRUE(Platform::CreateUserKey("SOFTWARE\\PLAPP"));
    ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "de"));
    std::string file;
    // Finds the key file by searching, so this test does not depend on how keys are named on disk.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(StoreRoot())) {
        if (entry.is_regular_file()) {
            file = entry.path().string();
        }
    }
    ASSERT_FALSE(file.empty());
    const std::string good = m_config / "good";
    // The copy has the same bytes as the real key, so when the link to it is refused, the link
    // must be the cause and not the content.
    TempFolder::WriteFile(good, TempFolder::ReadFile(file));
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"link to an endless device", [&] { EXPECT_EQ(0, symlink("/dev/zero", file.c_str())); }},
        {"pipe", [&] { EXPECT_EQ(0, mkfifo(file.c_str(), 0600)); }},
        {"link to a good file", [&] { EXPECT_EQ(0, symlink(good.c_str(), file.c_str())); }},
        {"too large",
         [&] { TempFolder::WriteFile(file, "locale=de\n" + std::string(70000, '#')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(file.c_str());
        c.plant();
        EXPECT_EQ(Get("SOFTWARE\\PLAPP", "locale"), "<none>");
    }
}

// Refused for reading, a key would also be refused for writing on every run: setting a value
// replaces it with a key of its own, never writing through a link.
TEST_F(PlatformStore, KeyFilesThatCannotBeReadAreReplacedWhenAValueIsSet) {
    const std::string file = StoreRoot() + "/software/plapp.key";
    ASSERT_TRUE(Platform::CreateUserKey("SOFTWARE\\PLAPP"));
    const std::string good = m_config / "good";
    TempFolder::WriteFile(good, "locale=ja\n");
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"too large", [&] { TempFolder::WriteFile(file, std::string(5 << 20, '#')); }},
        {"link to a good file", [&] { EXPECT_EQ(0, symlink(good.c_str(), file.c_str())); }},
        {"link to an endless device", [&] { EXPECT_EQ(0, symlink("/dev/zero", file.c_str())); }},
        {"pipe", [&] { EXPECT_EQ(0, mkfifo(file.c_str(), 0600)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the name free, because symlink and mkfifo fail on an existing one. For a
        // link this removes the link and not its target.
        unlink(file.c_str());
        c.plant();
        ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "de"));
        struct stat st;
        // lstat looks at the name itself; stat would follow a link and could report a regular file
        // even if the link were still there.
        ASSERT_EQ(0, lstat(file.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // EXPECT_TRUE keeps a failure message short, where EXPECT_EQ would print a file of up to 5
        // MB.
        EXPECT_TRUE(TempFolder::ReadFile(file) == "locale=de\n");
        EXPECT_EQ("de", Get("SOFTWARE\\PLAPP", "locale"));
    }
    // The target of the link still has its own text, so the new value was not written through it.
    EXPECT_EQ("locale=ja\n", TempFolder::ReadFile(good));
    // A key that is not there is still not made by setting a value.
    unlink(file.c_str());
    EXPECT_FALSE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "de"));
}

// The usual private folder's name is taken by what is not ours: a fresh private folder.
TEST(PlatformTempDir, ANameTakenByAnythingElseGivesAFreshPrivateFolder) {
    TempFolder base;
    const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", base.Path().c_str(), 1);
    const std::string usual = base / ("pilvo-" + std::to_string(geteuid()));
    TempFolder elsewhere;
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"someone else's folder",
         [&] {
             EXPECT_EQ(0, mkdir(usual.c_str(), 0700));
             EXPECT_EQ(0, chown(usual.c_str(), 65534, 65534));
         }},
        {"a link to a folder",
         [&] { EXPECT_EQ(0, symlink(elsewhere.Path().c_str(), usual.c_str())); }},
        {"a file", [&] { TempFolder::WriteFile(usual, "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a single entry: the empty folder, the link but not its target, or the file. In
        // the first round nothing is there, which is no error.
        std::filesystem::remove(usual);
        c.plant();
        const std::string dir = Platform::TempDir();
        struct stat st;
        ASSERT_EQ(lstat(dir.c_str(), &st), 0) << dir;
        EXPECT_NE(dir, usual);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        // No permission bits may be set for group or others.
        EXPECT_EQ(st.st_mode & 077, 0u);
        // A second call must not make another folder while the usual name is still taken.
        EXPECT_EQ(Platform::TempDir(), dir) << "one folder for the whole run";
    }
    std::filesystem::remove(usual);
    // With the name free again the usual folder is chosen, so the fresh one is not kept for good.
    EXPECT_EQ(Platform::TempDir(), usual);
    setenv("TMPDIR", saved.c_str(), 1);
}
