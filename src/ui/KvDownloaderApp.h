#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>

#include <future>
#include <memory>

namespace KvDownloader {

class KvDownloaderApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    ~KvDownloaderApp() override;

    // True once OnInit has refused to run beside another instance.
    static bool EndedAsSecondInstance();

    // Hands the lower layers what they use from the higher ones: the language manager its
    // language and temporary folder, the server API client its failure notice and telemetry.
    // Start-up does it first; tests do it as the program would.
    static void ConnectLayers();

    // Before the toolkit starts: nothing here draws with OpenGL, yet GTK would load the GL
    // driver at start-up only to choose visuals for it. The setting that skips that is
    // withdrawn again once the toolkit has read it, so no child process inherits it.
    static void SkipToolkitOpenGl();

    // A window without a parent asks this when it is made. The answer comes from the
    // toolkit's table of languages, which the settings worker makes at start-up; this waits
    // until it is made instead of reading or making it at the same time.
    wxLayoutDirection GetLayoutDirection() const override;

private:
    static void WithdrawToolkitOpenGlSetting();

    void ShowFirstPage();

    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    std::shared_future<void> m_languagesReady;
};

}  // namespace KvDownloader

wxDECLARE_APP(KvDownloader::KvDownloaderApp);
