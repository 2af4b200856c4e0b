/*
 * Turns raw stage percentages and byte rates into the bar values, labels, state names, dot
 * positions and picture names of the install page. The functions keep no state, so they may be
 * called in any order. A stage's percentage first becomes a bar value, and that bar value, not the
 * raw percentage, is what the state lookup expects.
 */
#include "ui/InstallProgress.h"

#include "base/KvCommon.h"
#include "ui/RtlText.h"

namespace KvDownloader {
namespace InstallProgress {

namespace {
constexpr wchar_t kLeftToRightMark = 0x200E;
constexpr long kMebibyte = 0x100000;
constexpr int kPageWidth = 826;
constexpr int kDotSize = 8;
constexpr int kDotGap = 10;
constexpr int kSlideCount = 9;

// Codes are compared exactly, case included, and an unlisted one gets the default picture.
const char* Slide7Resource(const std::string& code) {
    if (code == "zh-Hant" || code == "zh-Hans") {
        return "images/slides/slide7_zh.jpg";
    }
    if (code == "ja") {
        return "images/slides/slide7_ja.jpg";
    }
    if (code == "ko") {
        return "images/slides/slide7_ko.jpg";
    }
    if (code == "es" || code == "es_Es") {
        return "images/slides/slide7_es.jpg";
    }
    return "images/slides/slide7_default.jpg";
}
}  // namespace

int DownloadDisplayValue(int downloadPercent) {
    // The cast drops the fraction: 45 gives 31.5 and so 31, while 100 gives 70, where the install
    // stage takes over.
    return static_cast<int>(downloadPercent * 0.7);
}

int InstallDisplayValue(int installPercent) {
    // Truncated as well: 99 gives 99.7 and shows 99, and 100 reaches kCompleted.
    return static_cast<int>(installPercent * 0.3 + 70);
}

wxString FormatPercent(int n, bool rtl) {
    const wxString percent = wxString::Format("%d%%", n);
    if (!rtl) {
        return percent;
    }
    return wxString(kLeftToRightMark) + percent + wxString(kLeftToRightMark);
}

wxString FormatStageLabel(const wxString& stage, int n, bool rtl) {
    if (rtl) {
        return FormatPercent(n, rtl) + " : " + stage;
    }
    return stage + " : " + FormatPercent(n, rtl);
}

wxString FormatSpeed(long bytesPerSecond) {
    // 1048575 still prints as 1024.00 KB/s, and 1048576 becomes 1.00 MB/s.
    if (bytesPerSecond < kMebibyte) {
        return wxString::Format("%0.2f KB/s", bytesPerSecond / 1024.0);
    }
    return wxString::Format("%0.2f MB/s", bytesPerSecond / 1024.0 / 1024.0);
}

const char* InstallStateForProgress(int barValue) {
    if (barValue >= kCompleted) {
        return kStateCompleted;
    }
    return barValue < kInstallStart ? kStateDownloading : kStateInstalling;
}

// Index 0 gives (826 - 162) / 2 = 332 and index 8 gives 476, before mirroring.
int SlideDotX(int index, bool rtl) {
    // The row is reckoned with nine gaps, so it sits 5 pixels left of the true centre.
    const int x =
        (kPageWidth - (kDotSize + kDotGap) * kSlideCount) / 2 + index * kDotSize + index * kDotGap;
    return rtl ? MirrorX(x, kDotSize) : x;
}

std::vector<std::string> SlideResources(const std::string& languageCode, bool rtl) {
    return {rtl ? "images/slides/slide1_rtl.jpg" : "images/slides/slide1_ltr.jpg",
            "images/slides/slide2.jpg",
            "images/slides/slide3.jpg",
            "images/slides/slide4.jpg",
            "images/slides/slide5.jpg",
            "images/slides/slide6.jpg",
            Slide7Resource(languageCode),
            "images/slides/slide8.jpg",
            "images/slides/slide9.jpg"};
}

}  // namespace InstallProgress
}  // namespace KvDownloader
