/*
 * Checks the functions that turn percentages, speeds and a language code into what the installer
 * shows. They are called with plain values and compared with literals, without any window. The
 * download takes the bar from 0 to 70 and the installation from 70 to 100, and the state word
 * changes at the same limits.
 */
#include <gtest/gtest.h>

#include "ui/InstallProgress.h"

using namespace KvDownloader;
using namespace KvDownloader::InstallProgress;

TEST(InstallProgress, DownloadFillsSeventyAndInstallTheRest) {
    // Fractions are dropped: 45% of the download is 31.5 and shows as 31, and 45% of the
    // installation is 70 + 13.5 and shows as 83. So 99% gives 69 and 99, and neither stage reaches
    // its end early.
    const struct {
        int percent, download, install;
    } table[] = {{0, 0, 70}, {1, 0, 70}, {45, 31, 83}, {50, 35, 85}, {99, 69, 99}, {100, 70, 100}};
    for (const auto& row : table) {
        EXPECT_EQ(row.download, DownloadDisplayValue(row.percent)) << row.percent;
        EXPECT_EQ(row.install, InstallDisplayValue(row.percent)) << row.percent;
    }
}

TEST(InstallProgress, StageLabelsKeepTheNumberReadableInBothDirections) {
    const wxString lrm(wxUniChar(0x200E));
    EXPECT_EQ("Downloading... : 45%", FormatStageLabel("Downloading...", 45, false));
    // Right to left, the percentage comes first, between two left-to-right marks that keep the
    // sign on its side of the number.
    EXPECT_EQ(lrm + "45%" + lrm + " : x...", FormatStageLabel("x...", 45, true));
    EXPECT_EQ("0%", FormatPercent(0, false));
}

TEST(InstallProgress, SpeedSwitchesToMegabytesAtOneMebibyte) {
    EXPECT_EQ("0.00 KB/s", FormatSpeed(0));
    EXPECT_EQ("50.00 KB/s", FormatSpeed(51200));
    // 1048575 / 1024 is just under 1024 and rounds to 1024.00. The unit is chosen from the bytes,
    // not from the rounded number.
    EXPECT_EQ("1024.00 KB/s", FormatSpeed(1048575));
    EXPECT_EQ("1.00 MB/s", FormatSpeed(1048576));
    EXPECT_EQ("12.50 MB/s", FormatSpeed(13107200));
}

TEST(InstallProgress, QuitStateFollowsTheBar) {
    EXPECT_STREQ("downloading", InstallStateForProgress(0));
    EXPECT_STREQ("downloading", InstallStateForProgress(69));
    EXPECT_STREQ("installing", InstallStateForProgress(70));
    EXPECT_STREQ("installing", InstallStateForProgress(99));
    EXPECT_STREQ("completed", InstallStateForProgress(100));
}

TEST(InstallProgress, DotsStartAt332AndMirrorRightToLeft) {
    // Eight steps cover 476 - 332 = 144, or 18 each. Right to left the same 144 is walked
    // downwards, from 486 to 342.
    EXPECT_EQ(332, SlideDotX(0, false));
    EXPECT_EQ(476, SlideDotX(8, false));
    EXPECT_EQ(486, SlideDotX(0, true));
    EXPECT_EQ(342, SlideDotX(8, true));
}

TEST(InstallProgress, SlidesOneAndSevenFollowDirectionAndLanguage) {
    const struct {
        const char* code;
        const char* slide7;
    } table[] = {
        {"zh-Hant", "images/slides/slide7_zh.jpg"}, {"zh-Hans", "images/slides/slide7_zh.jpg"},
        {"ja", "images/slides/slide7_ja.jpg"},      {"ko", "images/slides/slide7_ko.jpg"},
        {"es", "images/slides/slide7_es.jpg"},      {"es_Es", "images/slides/slide7_es.jpg"},
        {"pt", "images/slides/slide7_default.jpg"}, {"pt-br", "images/slides/slide7_default.jpg"},
        {"vi", "images/slides/slide7_default.jpg"}, {"en", "images/slides/slide7_default.jpg"},
    };
    for (const auto& row : table) {
        const auto slides = SlideResources(row.code, false);
        // Stops the test before the fixed indexes 6 and 8 could read past a shorter list.
        ASSERT_EQ(9u, slides.size());
        EXPECT_EQ(row.slide7, slides[6]) << row.code;
        EXPECT_EQ("images/slides/slide1_ltr.jpg", slides[0]);
        EXPECT_EQ("images/slides/slide9.jpg", slides[8]);
    }
    EXPECT_EQ("images/slides/slide1_rtl.jpg", SlideResources("ar", true)[0]);
}
