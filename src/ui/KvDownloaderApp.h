#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>

#include <memory>

namespace KvDownloader {

class GuiStallProbe;
class CommandLine;
class KvStartup;
class UnattendedInstall;

class KvDownloaderApp : public wxApp {
public:
    KvDownloaderApp();
    ~KvDownloaderApp() override;
    bool OnInit() override;
    int OnExit() override;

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

private:
    static void WithdrawToolkitOpenGlSetting();
    CommandLine ReadCommandLine() const;
    // Usage text for help or a bad command line, where the administrator will see it.
    static void ShowUsage(const CommandLine& line);
    // False when the log's copy cannot be written (said on stderr and in the log).
    static bool OpenLogCopy(const CommandLine& line);
    static void ApplyOptions(const CommandLine& line);

    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    std::unique_ptr<KvStartup> m_startup;
    std::unique_ptr<GuiStallProbe> m_stallProbe;
    std::unique_ptr<UnattendedInstall> m_unattended;
};

}  // namespace KvDownloader

wxDECLARE_APP(KvDownloader::KvDownloaderApp);
