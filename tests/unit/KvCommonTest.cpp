/*
 * Fixes the texts given for error codes and the words used for failures, states and pages. The
 * expected values are written out as literals, so a renumbered code or a respelled word fails here
 * even if the program still builds. A deliberate change has to be made in these tables too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "base/KvCommon.h"

using namespace KvDownloader;

TEST(KvCommon, EveryCodeHasItsText) {
    const struct {
        int code;
        const char* text;
    } table[] = {
        {0, "No error"},
        {1, "Unknown error"},
        {100, "Failed to get download URL"},
        {101, "Network disconnected"},
        {102, "Server unavailable (503)"},
        {103, "Connection timeout"},
        {104, "Invalid response"},
        {106, "Address refused (https only)"},
        {200, "Download failed"},
        {201, "Invalid parameters (URL or path is empty)"},
        {202, "Failed to create download request"},
        {203, "Failed to open file"},
        {204, "Failed to write file"},
        {205, "Network speed too slow (timeout)"},
        {206, "MD5 checksum mismatch"},
        {207, "Invalid download range (HTTP 416)"},
        {208, "Download interrupted (HTTP 206)"},
        {209, "HTTP error"},
        {210, "Server error (status -1/0)"},
        {300, "Installation failed"},
        {301, "Install path is empty"},
        {302, "Install file not found"},
        {303, "Failed to execute installer"},
        {304, "Permission denied"},
        {305, "Failed to mount DMG (macOS)"},
        {306, "Failed to copy files (macOS)"},
        {307, "Failed to backup old version (macOS)"},
        {308, "System error"},
    };
    // EXPECT_STREQ compares the characters; comparing the pointers would say nothing about the
    // text.
    for (const auto& row : table) {
        EXPECT_STREQ(row.text, GetErrorMessage(row.code)) << row.code;
    }
}

// Codes travel as ints (event fields, telemetry) and any int comes back through a cast, which
// only a fixed underlying type makes defined for every value.
TEST(KvCommon, ErrorCodesHaveTheRangeOfAnInt) {
    // The inner parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_TRUE((std::is_same<std::underlying_type_t<KvErrorCode>, int>::value));
}

TEST(KvCommon, CodesOutsideTheTableAreUnknown) {
    // These lie just outside each block of codes, such as 99 before 100 and 211 after 210, and 105
    // is a gap inside one. Their text also differs from "Unknown error", which belongs to code 1.
    for (int code : {-1, 2, 99, 105, 199, 211, 299, 309, 100000}) {
        EXPECT_STREQ("Unknown error code", GetErrorMessage(code)) << code;
    }
}

TEST(KvCommon, WordsAreSpelledAsTelemetryExpects) {
    EXPECT_STREQ("requestFail", kFailRequest);
    EXPECT_STREQ("getUrlFail", kFailGetUrl);
    EXPECT_STREQ("installFail", kInstallResultFail);
    EXPECT_STREQ("idle", kStateIdle);
    // The same three words are expected from InstallStateForProgress in the install progress
    // tests, so a new spelling affects both.
    EXPECT_STREQ("downloading", kStateDownloading);
    EXPECT_STREQ("installing", kStateInstalling);
    EXPECT_STREQ("completed", kStateCompleted);
    EXPECT_STREQ("agreement_page", kPageAgreement);
    EXPECT_STREQ("welcome_page", kPageWelcome);
    EXPECT_STREQ("install_page", kPageInstall);
}
