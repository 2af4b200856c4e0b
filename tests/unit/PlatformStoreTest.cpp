#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/TempFolder.h"
#include "platform/Platform.h"

using KvDownloader::Platform;
using KvTest::TempFolder;

namespace {

// Every test gets a config folder of its own, so keys never leak between tests.
class PlatformStore : public testing::Test {
protected:
    void SetUp() override {
        m_saved = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
    }
    void TearDown() override { setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1); }

    std::string StoreRoot() const { return m_config / "PilvoInstaller/registry"; }

    TempFolder m_config;
    std::string m_saved;
};

std::string Get(const std::string& key, const std::string& name) {
    std::string value = "<none>";
    Platform::GetUserValue(key, name, &value);
    return value;
}

}  // namespace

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
    for (const char* key : {"", "..\\escape", "SOFTWARE\\..\\..\\escape", "SOFTWARE\\\\PLAPP",
                            "SOFTWARE\\", "a/b", "\\SOFTWARE"}) {
        EXPECT_FALSE(Platform::CreateUserKey(key)) << key;
        EXPECT_FALSE(Platform::UserKeyExists(key)) << key;
    }
    EXPECT_FALSE(TempFolder::Exists(m_config / "escape.key"));
}

TEST_F(PlatformStore, AStoreThatCannotBeMadeFailsCleanly) {
    TempFolder::WriteFile(m_config / "PilvoInstaller", "not a folder");
    EXPECT_FALSE(Platform::CreateUserKey("SOFTWARE\\PLAPP"));
    EXPECT_FALSE(Platform::UserKeyExists("SOFTWARE\\PLAPP"));
    EXPECT_FALSE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", "en"));
}
