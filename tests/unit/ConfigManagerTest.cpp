/*
 * Tests the installer's settings store: choosing the language, building the product's identity and
 * paths, and writing the values that later runs read back. ConfigTest gives each test an empty
 * settings folder and a German (Switzerland) system language, so index 4 is the answer whenever no
 * usable stored locale exists. TestConfig makes protected parts reachable, and a new object stands
 * for a new run because it reads the settings again. Many checks go through the log, so a LogWatch
 * has to exist before the call whose messages it should catch. The rules for file names and
 * language tags are static and are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "KvResources.h"
#include "common/LogWatch.h"
#include "common/TempFolder.h"
#include "filemanager/ConfigManager.h"
#include "platform/Platform.h"

using KvDownloader::ConfigManager;
using KvDownloader::Platform;
using KvTest::LogWatch;
using KvTest::TempFolder;

namespace {

// Opens the store's inside to the tests; a fresh object reads the settings anew.
class TestConfig : public ConfigManager {
public:
    using ConfigManager::ApplyBuildIdentity;
    using ConfigManager::m_pFrame;
    using ConfigManager::m_strDownloadURL;
    using ConfigManager::m_strProductKey;
    using ConfigManager::m_strSourceSid;
    using ConfigManager::m_strType;
};

// Private settings store and a chosen system language for each test.
class ConfigTest : public testing::Test {
protected:
    // Environment variables belong to the whole process, so the old values are kept here and put
    // back in TearDown; otherwise they would leak into later tests. KV_INSTALL_ROOT is cleared
    // because it would change the default install path that other tests expect.
    void SetUp() override {
        for (const char* name :
             {"XDG_CONFIG_HOME", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "KV_INSTALL_ROOT"}) {
            const char* value = std::getenv(name);
            // A marker that no real value is expected to equal keeps "not set" apart from "set but
            // empty", so TearDown can unset the one and restore the other.
            m_savedEnv[name] = value ? std::string(value) : std::string("\x01unset");
        }
        setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
        unsetenv("KV_INSTALL_ROOT");
        SetSystemLanguage("de_CH.UTF-8");
    }
    void TearDown() override {
        for (const auto& saved : m_savedEnv) {
            if (saved.second == "\x01unset") {
                unsetenv(saved.first.c_str());
            } else {
                setenv(saved.first.c_str(), saved.second.c_str(), 1);
            }
        }
    }
    // LC_ALL outranks LC_MESSAGES and LANG, but LANGUAGE can still override it for message
    // lookups, so the others are removed to leave a single source for the language.
    static void SetSystemLanguage(const char* locale) {
        unsetenv("LANGUAGE");
        unsetenv("LC_MESSAGES");
        unsetenv("LANG");
        setenv("LC_ALL", locale, 1);
    }
    static std::string Stored(const std::string& key, const std::string& name) {
        // The result of GetUserValue is ignored, so this text comes back when the read leaves the
        // string untouched; an empty stored value then stays distinguishable from none.
        std::string value = "<none>";
        Platform::GetUserValue(key, name, &value);
        return value;
    }

    TempFolder m_config;
    std::map<std::string, std::string> m_savedEnv;
};

}  // namespace

TEST(ConfigLanguage, SystemTagsMapThroughTheLanguageDatabase) {
    // The numbers are positions in the language table, whose codes
    // BuildsItsIdentityLanguagesAndInstallFolder lists: 4 is de, 10 zh-Hant, 12 pt-br. Zero is
    // English and also the answer for a tag without a mapping. A listed region can differ from its
    // bare language: fr gives 5 but fr-FR gives 0.
    const std::map<std::string, int> cases = {
        {"de-CH", 4},
        {"fr-FR", 0},
        {"fr", 5},
        {"zh-TW", 10},
        {"zh-CN", 0},
        {"zh-Hant", 0},
        {"pt-BR", 12},
        {"pt-PT", 0},
        {"pt", 8},
        {"es", 9},
        {"es-ES", 0},
        {"es-419", 0},
        {"ar-001", 13},
        {"ar-SS", 13},
        {"ar", 13},
        {"ko-KP", 3},
        {"it-VA", 7},
        {"vi-VN", 1},
        {"ja", 2},
        {"pl-PL", 11},
        {"zh-HK", 10},
        {"en-US", 0},
        {"xx-YY", 0},
        {"", 0},
        // Unlisted regions count as their language alone; the system's own spelling works.
        {"fr-XX", 5},
        {"de_CH.UTF-8", 4},
        {"zh_TW", 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, ConfigManager::LanguageIndexForSystem({wxString::FromUTF8(c.first)}))
            << c.first;
    }
    // An empty list of system languages gives English too.
    EXPECT_EQ(0, ConfigManager::LanguageIndexForSystem({}));
    // The first language the database knows decides, even when it maps to English.
    EXPECT_EQ(2, ConfigManager::LanguageIndexForSystem({"xx-YY", "ja-JP", "de"}));
    EXPECT_EQ(0, ConfigManager::LanguageIndexForSystem({"fr-FR", "de"}));
}

// The comparison is exact, unlike the --lang option, which takes any case: "PT-BR" and "pt_br" are
// passed over and the system's German, index 4, is used.
TEST_F(ConfigTest, RememberedLocaleWinsOnlyWhenItIsOneOfTheCodesExactly) {
    struct Case {
        const char* stored;  // nullptr: no key at all
        // The case without a key has to come first, because the store is not cleared between
        // rounds and each later case overwrites the value before it.
        int index;
    } cases[] = {{nullptr, 4}, {"pt-br", 12},   {"PT-BR", 4}, {"pt_br", 4},
                 {"es_Es", 9}, {"zh-Hant", 10}, {"", 4}};
    for (const Case& c : cases) {
        if (c.stored) {
            ASSERT_TRUE(Platform::CreateUserKey("SOFTWARE\\PLAPP"));
            ASSERT_TRUE(Platform::SetUserValue("SOFTWARE\\PLAPP", "locale", c.stored));
        }
        // Declared before the object so that it catches what the constructor logs while it picks
        // the language.
        LogWatch log;
        TestConfig config;
        EXPECT_EQ(c.index, config.GetLanguageIndex()) << (c.stored ? c.stored : "(none)");
        if (c.stored && c.index == 12) {
            EXPECT_NE(std::string::npos,
                      log.Messages().find(
                          "[DEBUG] get default lang from config iCurLang:12, strLang:pt-br\n"));
            // With a usable stored locale the system's language must not be looked up, so its log
            // line has to be absent.
            EXPECT_EQ(std::string::npos, log.Messages().find("iLanguage:"));
        }
        // The empty stored value also ends at index 4, but *c.stored leaves it out of the log
        // checks.
        if (c.stored && c.index == 4 && *c.stored) {
            EXPECT_NE(std::string::npos,
                      log.Messages().find(std::string("iCurLang:-1, strLang:") + c.stored));
            EXPECT_NE(std::string::npos, log.Messages().find("[DEBUG] language 4  iLanguage:"));
        }
    }
}

// The fixture's folder is fresh and this test writes no key, so only the locale can decide. The
// plain "C" locale names no language and gives English.
TEST_F(ConfigTest, SystemLanguageDecidesAFirstRun) {
    const std::map<std::string, int> cases = {
        {"fr_FR.UTF-8", 0}, {"fr", 5}, {"zh_CN.UTF-8", 0}, {"zh_TW.UTF-8", 10}, {"C", 0}};
    for (const auto& c : cases) {
        SetSystemLanguage(c.first.c_str());
        EXPECT_EQ(c.second, TestConfig().GetLanguageIndex()) << c.first;
    }
}

TEST_F(ConfigTest, BuildsItsIdentityLanguagesAndInstallFolder) {
    LogWatch log;
    TestConfig config;
    EXPECT_EQ("Pilvo", config.GetAppName());
    EXPECT_EQ("Pilvo_pro", config.m_strProductKey);
    EXPECT_EQ("1", config.m_strType);
    EXPECT_EQ("/opt/Pilvo/", config.GetInstallPath());
    EXPECT_EQ("win", config.GetPlatformName());
    const std::string messages = log.Messages();
    for (const char* line :
         {"[DEBUG] prod version\n", "[DEBUG] BUILD_TYPE:prod AppName:Pilvo APP_TYPE:stable\n",
          "[DEBUG] default install path:/opt/Pilvo/\n"}) {
        EXPECT_NE(std::string::npos, messages.find(line)) << line;
    }

    const wxArrayString names = config.GetLanguageNames();
    // An assertion that stops the test, since the lines below index up to names[13].
    ASSERT_EQ(14u, names.size());
    EXPECT_EQ(wxString::FromUTF8("español (latinoamérica)"), names[6]);
    EXPECT_EQ(wxString::FromUTF8("العربية"), names[13]);
    // The order is the contract: the index is what other code stores and passes around, so moving
    // a code changes the meaning of every number in these tests.
    const char* codes[] = {"en", "vi", "ja",    "ko",      "de", "fr",    "es",
                           "it", "pt", "es_Es", "zh-Hant", "pl", "pt-br", "ar"};
    for (int i = 0; i < 14; ++i) {
        config.SetLanguageIndex(i);
        EXPECT_EQ(codes[i], config.GetLanguageCode());
        EXPECT_EQ(codes[i], config.GetLanguageCodeWide());
    }
    // One step below and one above the valid range 0 to 13. The two getters differ here:
    // GetLanguageCode falls back to "en", GetLanguageCodeWide gives an empty string.
    for (int outside : {-1, 14}) {
        config.SetLanguageIndex(outside);
        EXPECT_EQ("en", config.GetLanguageCode());
        EXPECT_EQ("", config.GetLanguageCodeWide());
    }
}

// Test builds install under KV_INSTALL_ROOT, so tests and the demo never write to /opt.
TEST_F(ConfigTest, TestBuildsTakeTheInstallRootFromTheEnvironment) {
    // With or without a trailing slash the root must give the same path, with exactly one slash
    // before Pilvo. Each round builds a new object after changing the variable.
    for (const char* root : {"/srv/apps", "/srv/apps/"}) {
        setenv("KV_INSTALL_ROOT", root, 1);
        EXPECT_EQ("/srv/apps/Pilvo/", TestConfig().GetInstallPath()) << root;
    }
}

TEST_F(ConfigTest, OtherBuildIdentities) {
    struct Case {
        const char* buildType;
        const char* appType;
        const char* appName;
        const char* productKey;
        const char* type;
    } cases[] = {
        {"prod_pre", "beta", "Pilvo-pre", "Pilvo_pro_pre", "2"},
        {"dev", "channel", "Pilvo-dev", "Pilvo_dev", "9"},
        {"nightly", "stable", "Pilvo-test", "Pilvo_test", "1"},
        {"Prod", "Beta", "Pilvo-test", "Pilvo_test", "1"},
    };
    // One object takes all the identities in turn, so each call must replace what the one before
    // it set. It is built outside the loop, which keeps the constructor's own "prod version" line
    // out of the log watched below.
    TestConfig config;
    for (const Case& c : cases) {
        LogWatch log;
        config.ApplyBuildIdentity(c.buildType, c.appType);
        EXPECT_EQ(c.appName, config.GetAppName());
        EXPECT_EQ(c.productKey, config.m_strProductKey);
        EXPECT_EQ(c.type, config.m_strType);
        // Type "2" stands for beta here, and only that case may log "beta version". "Beta" with a
        // capital is not recognised and gets type "1", just as "Prod" falls to the test identity.
        EXPECT_EQ(std::string(c.type) == "2",
                  log.Messages().find("beta version") != std::string::npos);
        EXPECT_EQ(std::string::npos, log.Messages().find("prod version"));
    }
}

TEST_F(ConfigTest, SetConfigToFileWritesLocaleAndLaterTheSetupFileName) {
    TestConfig config;
    config.SetLanguageIndex(12);
    config.m_strDownloadURL = "https://cdn.pilvo.example/win/PilvoSetup_2.1.0_x64.exe";
    // No source id has been set yet, so only the locale is written and the product's key must not
    // even be created.
    config.SetConfigToFile();
    EXPECT_EQ("pt-br", Stored("SOFTWARE\\PLAPP", "locale"));
    EXPECT_FALSE(Platform::UserKeyExists("SOFTWARE\\Pilvo_pro"));

    config.m_strSourceSid = "S";
    // 99 is outside the table, so the code falls back to "en" and replaces the "pt-br" stored by
    // the first call.
    config.SetLanguageIndex(99);
    LogWatch log;
    config.SetConfigToFile();
    EXPECT_EQ("en", Stored("SOFTWARE\\PLAPP", "locale"));
    EXPECT_EQ("PilvoSetup_S_2.1.0_x64.exe", Stored("SOFTWARE\\Pilvo_pro", "SetupExeFile"));
    EXPECT_EQ(
        "[DEBUG] SetConfigToFile m_strAppName:Pilvo strPilvoChannel:PilvoSetup_S_2.1.0_x64.exe\n",
        log.Messages());
}

TEST_F(ConfigTest, SetConfigToFileStopsWhenTheStoreCannotBeMade) {
    // A plain file now holds the name of the folder the store needs, so creating a key fails. The
    // source id is set so that a second write would be due; the exact match on a single log line
    // shows that the function stops at the first failure.
    TempFolder::WriteFile(m_config / "PilvoInstaller", "not a folder");
    TestConfig config;
    config.m_strSourceSid = "S";
    LogWatch log;
    config.SetConfigToFile();
    EXPECT_EQ("[DEBUG] Failed to create registry key.\n", log.Messages());
}

// Junk past the store's read limit in both keys (a hostile run left them so): the next run
// writes them afresh, and the run after it reads its language back.
TEST_F(ConfigTest, KeysFullOfJunkAreWrittenAfresh) {
    std::string junk(4096, '\0');
    // The fixed seed gives the same junk bytes on every run, so a failure can be repeated.
    unsigned int seed = 7;
    for (char& c : junk) {
        c = static_cast<char>(rand_r(&seed));
    }
    junk += std::string(5 * 1024 * 1024, 'x') + "\n";
    const std::string keys = m_config / "PilvoInstaller/registry/software";
    std::filesystem::create_directories(keys);
    // The file begins with a well-formed locale=ja. Had it been read, the language would be 2, so
    // the 4 expected below shows that the oversized file was rejected as a whole. The paths also
    // show how a key maps to a file: SOFTWARE\PLAPP becomes software/plapp.key in lower case.
    TempFolder::WriteFile(keys + "/plapp.key", "locale=ja\n" + junk);
    TempFolder::WriteFile(keys + "/pilvo_pro.key", junk);

    LogWatch log;
    TestConfig config;
    EXPECT_EQ(4, config.GetLanguageIndex()) << "the system's language, not the junk";
    config.SetLanguageIndex(12);
    config.m_strDownloadURL = "https://cdn.pilvo.example/win/PilvoSetup_2.1.0_x64.exe";
    config.m_strSourceSid = "S";
    config.SetConfigToFile();
    EXPECT_EQ(std::string::npos, log.Messages().find("Failed to")) << log.Messages();
    EXPECT_EQ("pt-br", Stored("SOFTWARE\\PLAPP", "locale"));
    EXPECT_EQ("PilvoSetup_S_2.1.0_x64.exe", Stored("SOFTWARE\\Pilvo_pro", "SetupExeFile"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of junk. The full match
    // proves that nothing of the old content was carried over.
    EXPECT_TRUE(TempFolder::ReadFile(keys + "/plapp.key") == "locale=pt-br\n");
    EXPECT_EQ(12, TestConfig().GetLanguageIndex());
}

TEST(ConfigRules, SetupExeFileNamePutsTheSourceIdAfterTheFirstPiece) {
    // The id and an underscore go in front of the second piece: PilvoSetup_ + S_ + 2.1.0_x64.exe.
    // Where nothing follows the first piece they are joined to it directly, so "a_" gives "aS_".
    // An empty name stays empty.
    const std::map<std::string, std::string> cases = {
        {"PilvoSetup_2.1.0_x64.exe", "PilvoSetup_S_2.1.0_x64.exe"},
        {"PilvoSetup.exe", "PilvoSetup.exeS_"},
        {"a__b", "a_S__b"},
        {"a_", "aS_"},
        {"_a", "_S_a"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, ConfigManager::SetupExeFileName(c.first, "S")) << c.first;
    }
}

// The string constructor can repeat only a single char, and a non-ASCII letter takes several bytes
// in UTF-8.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(ConfigRules, PackageFileNameStaysInsideTheTemporaryFolder) {
    const std::string fallback = ConfigManager::kFallbackPackageName;
    // The name is what follows the last slash once the query and fragment are cut off, so the
    // slashes in "?token=x/y" do not count. "%2F" is not decoded and stays part of the name. Dot
    // names, backslashes, colons, control characters, a trailing dot and device names such as CON
    // or lpt1 lead to the fallback, as does anything over 255 bytes.
    const std::map<std::string, std::string> cases = {
        {"https://cdn.example/win/PilvoSetup_2.1.0_x64.exe", "PilvoSetup_2.1.0_x64.exe"},
        {"https://cdn.example/a/PilvoSetup.exe?token=x/y&z=1#part/2", "PilvoSetup.exe"},
        {"https://cdn.example/a/Pilvo%2F..%2FSetup.exe", "Pilvo%2F..%2FSetup.exe"},
        {"PilvoSetup.exe", "PilvoSetup.exe"},
        {"https://cdn.example/a/", fallback},
        {"https://cdn.example/a/..", fallback},
        {"https://cdn.example/a/.", fallback},
        {"https://cdn.example/a/..\\..\\evil.exe", fallback},
        {"https://cdn.example/a/C:evil.exe", fallback},
        {"https://cdn.example/a/CON.exe", fallback},
        {"https://cdn.example/a/lpt1", fallback},
        {"https://cdn.example/a/setup.exe.", fallback},
        {"https://cdn.example/a/bad\tname.exe", fallback},
        {"https://cdn.example/a/" + std::string(256, 'x'), fallback},
        {"https://cdn.example/a/" + std::string(255, 'x'), std::string(255, 'x')},
        // 200 characters, 400 bytes: this file system counts bytes.
        {"https://cdn.example/a/" + Repeat("\xc3\xa4", 200), fallback},
        {"", fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, ConfigManager::PackageFileName(wxString::FromUTF8(c.first))) << c.first;
    }
}

TEST_F(ConfigTest, DownloadPathIsInTheTemporaryFolder) {
    TestConfig config;
    config.m_strDownloadURL = "https://cdn.example/win/PilvoSetup_2.1.0_x64.exe?sig=1";
    LogWatch log;
    // The path is derived from the address at this moment, so the address has to be set first.
    config.InitDownloadPath();
    const std::string expected = Platform::TempDir() + "/PilvoSetup_2.1.0_x64.exe";
    EXPECT_EQ(expected, config.GetDownloadPath().utf8_string());
    EXPECT_EQ("[DEBUG] default download path:" + expected + "\n", log.Messages());
}

TEST_F(ConfigTest, AgreementIsTheEmbeddedEnglishText) {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    TestConfig config;
    // A build without this text embedded must give an empty agreement, and the test ends there.
    if (!KvDownloader::FindResource("agreement/00_en.txt", &data, &size)) {
        EXPECT_TRUE(config.GetAgreement().empty());
        return;
    }
    // The size is passed along because the embedded bytes are not known to end in a zero.
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    ASSERT_FALSE(text.empty());
    // EndsWith alone would also accept an empty agreement; the length check after it rules that
    // out.
    EXPECT_TRUE(text.EndsWith(config.GetAgreement()));
    EXPECT_LE(text.length() - config.GetAgreement().length(), 1u);  // at most a byte-order mark
}

TEST(ConfigManagerInstance, OneObjectAndDetachOnlyForgetsThatPage) {
    ConfigManager* config = ConfigManager::GetInstance();
    EXPECT_EQ(config, ConfigManager::GetInstance());

    TestConfig own;
    // These are addresses of other objects cast to the window type, not real windows. They serve
    // only to be told apart, so DetachFrame must compare them without using what they point to.
    auto* page = reinterpret_cast<wxWindow*>(&own);
    auto* other = reinterpret_cast<wxWindow*>(config);
    own.m_pFrame = page;
    own.DetachFrame(other);
    EXPECT_EQ(page, own.m_pFrame);
    own.DetachFrame(page);
    EXPECT_EQ(nullptr, own.m_pFrame);
}
