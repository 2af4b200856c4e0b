#include "base/KvBrowser.h"

#include <wx/ffile.h>
#include <wx/utils.h>

#include <cstdlib>

#include "KvBuildConfig.h"
#include "base/KvLogger.h"
#include "platform/Platform.h"

namespace KvDownloader {

namespace {

bool RecordForTests(const wxString& url) {
#if KV_TEST_BUILD
    const char* log = std::getenv("KV_BROWSER_LOG");
    if (log && *log) {
        wxFFile file(wxString::FromUTF8(log), "a");
        return file.IsOpened() && file.Write(url + "\n", wxConvUTF8) && file.Flush();
    }
#else
    (void)url;
#endif
    return false;
}

bool IsWebAddress(const wxString& url) {
    const wxString lower = url.Lower();
    return lower.StartsWith("https://") || lower.StartsWith("http://");
}

}  // namespace

bool OpenInBrowser(const wxString& url) {
    // Only a web page: an address from outside must not start a local program or file.
    if (!IsWebAddress(url)) {
        KV_LOG_ERROR("Refused to open a non-web address: %s", url);
        return false;
    }
    if (RecordForTests(url)) {
        return true;
    }
    wxBusyCursor busy;
    std::string error;
    switch (Platform::StartAsDesktopUser(url.utf8_string(), std::string(), &error)) {
        case DesktopStart::Started:
            return true;
        case DesktopStart::Failed:
            // Never a browser with our administrator rights: whatever it downloads would have them.
            KV_LOG_ERROR("Failed to open the browser as the desktop user: %s (%s)", url, error);
            return false;
        case DesktopStart::NotNeeded:
            break;
    }
    const bool opened = wxLaunchDefaultBrowser(url);
    if (!opened) {
        KV_LOG_ERROR("Failed to open the browser: %s", url);
    }
    return opened;
}

}  // namespace KvDownloader
