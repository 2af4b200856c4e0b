#include "net/WebSession.h"
#include "platform/Platform.h"
#include "ui/KvDownloaderApp.h"

#include "base/KvAppExit.h"

wxIMPLEMENT_APP_NO_MAIN(KvDownloader::KvDownloaderApp);

namespace {
// The program's own exit code wherever it set one: OnInit's refusals (help, a bad command
// line, a second instance) are failed starts for the toolkit, but not for the caller.
int ExitStatus(int toolkitStatus) {
    const int code = KvDownloader::GetExitCode();
    return code >= 0 ? code : toolkitStatus;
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
