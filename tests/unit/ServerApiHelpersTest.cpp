/*
 * Pins three helpers for server requests: percent-encoding, adding the setup name to a URL, and
 * the wait between retries.
 */
#include <gtest/gtest.h>

#include "filemanager/ConfigManager.h"

using KvDownloader::ConfigManager;

// Encoding works on UTF-8 bytes, so one non-ASCII letter becomes several escapes: \xC3\xA4 turns
// into %C3%A4. A space becomes %20, not a plus sign.
TEST(ServerApiHelpers, UrlEncodeKeepsOnlyUnreservedBytes) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"Pilvo Setup \xC3\xA4.exe", "Pilvo%20Setup%20%C3%A4.exe"},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"a/b?c&d=e+f%g#", "a%2Fb%3Fc%26d%3De%2Bf%25g%23"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigManager::UrlEncode(wxString::FromUTF8(c.text)), c.encoded) << c.text;
    }
}

// A "?" is added only if the URL has none, and a "&" only if the query does not already end in "?"
// or "&".
TEST(ServerApiHelpers, AppendSetupNameJoinsWithTheRightSeparator) {
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"/v1/app/org_source/setup_sid", "/v1/app/org_source/setup_sid?setup_name=a%20b"},
        {"/path?", "/path?setup_name=a%20b"},
        {"/path?x=1", "/path?x=1&setup_name=a%20b"},
        {"/path?x=1&", "/path?x=1&setup_name=a%20b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigManager::AppendSetupName(c.url, "a b"), c.expected) << c.url;
    }
}

// The third wait would double to 1200 and is cut to 1000, where later attempts stay.
TEST(ServerApiHelpers, BackOffDoublesFrom300UpTo1000) {
    const int expected[][2] = {{1, 300}, {2, 600}, {3, 1000}, {4, 1000}, {5, 1000}, {9, 1000}};
    for (const auto& c : expected) {
        EXPECT_EQ(KvDownloader::GetRetryBackoffMs(c[0]), c[1]) << c[0];
    }
}
