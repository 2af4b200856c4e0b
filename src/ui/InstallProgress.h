#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

namespace KvDownloader {

// The install page's arithmetic and texts, kept apart from the window so they can be tested
// on their own. One bar shows both stages: the download fills 0-70, the install 70-99.
namespace InstallProgress {

constexpr int kInstallStart = 70;
constexpr int kCompleted = 100;

int DownloadDisplayValue(int downloadPercent);
int InstallDisplayValue(int installPercent);

// "45%"; right to left it is held between two U+200E marks so number and sign keep order.
wxString FormatPercent(int n, bool rtl);
// "Downloading... : 45%", or "45% : ..." right to left.
wxString FormatStageLabel(const wxString& stage, int n, bool rtl);
// "%0.2f KB/s" below 1 MiB per second, "%0.2f MB/s" from there on.
wxString FormatSpeed(long bytesPerSecond);

// What quitting at this bar value reports: "downloading" below 70, "installing" below 100,
// "completed" from 100 on (then no confirmation is asked).
const char* InstallStateForProgress(int barValue);

// Left x of the slide dot with this index; mirrored right to left.
int SlideDotX(int index, bool rtl);

// The nine slide pictures (resource names) for a language code and direction.
std::vector<std::string> SlideResources(const std::string& languageCode, bool rtl);

}  // namespace InstallProgress

}  // namespace KvDownloader
