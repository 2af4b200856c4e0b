#include "net/WebSession.h"
#include "platform/Platform.h"
#include "ui/KvDownloaderApp.h"

// A second instance is refused by OnInit, which the toolkit reports as a failed start; for
// the user it is an ordinary end, so the process exits with 0.
wxIMPLEMENT_APP_NO_MAIN(KvDownloader::KvDownloaderApp);

namespace {
int ExitStatus(int toolkitStatus) {
    return KvDownloader::KvDownloaderApp::EndedAsSecondInstance() ? 0 : toolkitStatus;
}
}  // namespace

#ifdef __WXMSW__
extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, char*, int show) {
    // Before anything can load a library by name (the toolkit's rich edit among them).
    KvDownloader::Platform::RestrictLibrarySearch();
    KvDownloader::WebSession::GlobalInit();
    return ExitStatus(wxEntry(instance, prev, nullptr, show));
}
#else
int main(int argc, char** argv) {
    // libcurl's set-up must come before the toolkit starts any thread.
    KvDownloader::WebSession::GlobalInit();
    KvDownloader::KvDownloaderApp::SkipToolkitOpenGl();
    return ExitStatus(wxEntry(argc, argv));
}
#endif
