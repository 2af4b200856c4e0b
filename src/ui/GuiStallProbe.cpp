#include "ui/GuiStallProbe.h"

#include <wx/toplevel.h>

#include <cstdio>

#include "base/KvBuildSettings.h"
#include "download/DownloaderManager.h"
#include "platform/Platform.h"
#include "ui/AgreementFrame.h"
#include "ui/InstallFrame.h"
#include "ui/SettingFrame.h"

namespace KvDownloader {

namespace {

// Short enough to see a stall of a frame, long enough for every system's timers.
constexpr int kIntervalMs = 10;

}  // namespace

GuiStallProbe* GuiStallProbe::StartIfWanted() {
    const std::string path = KvBuildSettings::GuiStallLog();
    return path.empty() ? nullptr : new GuiStallProbe(path);
}

GuiStallProbe::GuiStallProbe(const std::string& path) : m_path(path), m_timer(this) {
    Bind(wxEVT_TIMER, &GuiStallProbe::OnTick, this);
    m_start = m_last = Clock::now();
    m_lastCpuMs = Platform::ThreadCpuMs();
    m_timer.Start(kIntervalMs);
}

GuiStallProbe::~GuiStallProbe() {
    m_timer.Stop();
    Flush();
}

void GuiStallProbe::OnTick(wxTimerEvent& /*event*/) {
    const Clock::time_point now = Clock::now();
    const double gapMs = std::chrono::duration<double, std::milli>(now - m_last).count();
    const double cpuMs = Platform::ThreadCpuMs();
    const double workMs = cpuMs - m_lastCpuMs;
    m_last = now;
    m_lastCpuMs = cpuMs;
    if (!m_ticked) {
        // The first gap holds the start-up before the event loop ran: the start-up
        // benchmark's figure, not a stall of a running program.
        m_ticked = true;
        return;
    }
    const double atMs = std::chrono::duration<double, std::milli>(now - m_start).count();
    m_samples.push_back(
        {CurrentPhase(), gapMs > kIntervalMs ? gapMs - kIntervalMs : 0.0, workMs, atMs});
}

// The phase is read from what is shown, so no page has to report to the probe.
const char* GuiStallProbe::CurrentPhase() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (!window->IsShown()) {
            continue;
        }
        if (dynamic_cast<AgreementFrame*>(window)) {
            return "agreement";
        }
        if (dynamic_cast<SettingFrame*>(window)) {
            return "setting";
        }
        if (dynamic_cast<InstallFrame*>(window)) {
            // The download counts from the page's start until its bytes are done with.
            if (DownloaderManager::GetInstance()->IsDownloading()) {
                m_downloadSeen = true;
            }
            return m_downloadSeen && !DownloaderManager::GetInstance()->IsDownloading()
                       ? "install"
                       : "download";
        }
    }
    return "start";
}

// Written once at the end: writing while measuring would add stalls of its own.
void GuiStallProbe::Flush() {
    if (FILE* file = std::fopen(m_path.c_str(), "w")) {
        for (const Sample& sample : m_samples) {
            std::fprintf(file, "%s %.2f %.2f %.0f\n", sample.phase, sample.latenessMs,
                         sample.workMs, sample.atMs);
        }
        std::fclose(file);
    }
    m_samples.clear();
}

}  // namespace KvDownloader
