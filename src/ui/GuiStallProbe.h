#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <chrono>
#include <string>
#include <vector>

namespace KvDownloader {

// Test builds only: measures how late a short repeating timer fires on the GUI thread, which
// is how long the thread was held up, and writes each lateness with the phase the program
// was in ("start", "agreement", "setting", "download", "install") to a file for the stall
// benchmark. Lines are "PHASE LATENESS WORK AT", one per tick, written when the probe ends; WORK is
// the processor time the thread used since the last tick, which on a busy machine tells our
// own work from waiting for a processor; AT is the tick's time since the probe began (all in
// milliseconds).
class GuiStallProbe : public wxEvtHandler {
public:
    // A running probe when the build and the environment ask for one, otherwise null.
    static GuiStallProbe* StartIfWanted();
    ~GuiStallProbe() override;

private:
    explicit GuiStallProbe(const std::string& path);
    void OnTick(wxTimerEvent& event);
    const char* CurrentPhase();
    void Flush();

    using Clock = std::chrono::steady_clock;
    struct Sample {
        const char* phase;
        double latenessMs;
        double workMs;
        double atMs;
    };
    std::string m_path;
    wxTimer m_timer;
    Clock::time_point m_start;
    Clock::time_point m_last;
    double m_lastCpuMs = 0;
    std::vector<Sample> m_samples;
    bool m_downloadSeen = false;
    bool m_ticked = false;
};

}  // namespace KvDownloader
