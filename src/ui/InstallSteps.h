#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <functional>

namespace KvDownloader {

// The steps of an installation that need no window, shared by the pages and the unattended
// install, so both check, report and start the same way.
class InstallSteps {
public:
    using DiskSpaceQuery = std::function<bool(const wxString& path, int neededMiB)>;
    // Tests answer disk-space questions here instead; an empty function asks the system.
    static void SetDiskSpaceQuery(DiskSpaceQuery query);

    // The installation folder's drive has room for the product.
    static bool FolderHasSpace(const wxString& installPath);
    // The running installer's drive has room for the package.
    static bool ExecutableDriveHasSpace();
    // The folder exists and can be written to, or can be made: its nearest existing parent is
    // a folder we can write to.
    static bool FolderIsWritable(const wxString& installPath);

    // The download of the package, reported as started; its events go to sink.
    static void BeginDownload(wxEvtHandler* sink);
    // The installation of the downloaded package, reported as started; its events go to sink.
    // False when it was refused outright.
    static bool BeginInstall(wxEvtHandler* sink);
};

}  // namespace KvDownloader
