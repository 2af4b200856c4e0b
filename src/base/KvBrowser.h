#pragma once

#include <wx/string.h>

namespace KvDownloader {

// Opens a web address in the user's default browser, with the busy cursor while the browser
// starts. Only http and https addresses are opened; anything else is refused and logged. A
// test build started with KV_BROWSER_LOG set appends the address as one line to that file
// instead, so tests can see what would have been opened.
bool OpenInBrowser(const wxString& url);

}  // namespace KvDownloader
