#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

namespace KvDownloader {

// The setting page's rules that need no window.
namespace SettingRules {

// Free space the installation folder's drive must have, and the running installer's drive.
constexpr int kInstallFolderMiB = 3072;
constexpr int kExecutableDriveMiB = 1024;

// A line feed after the 40th character of a longer name, so the notice stays narrow.
wxString BreakLongName(const wxString& name);

// The disk-space notice with every "pilvo%packname1" replaced by the (broken) file name.
wxString DiskSpaceNotice(const wxString& translatedMessage, const wxString& executableName);

// The chosen folder, a separator unless it ends with one, then the application name.
wxString ComposeInstallFolder(const wxString& chosen, const wxString& appName);

// Where "Install" and "Cancel" stand: (724, 520) 77 x 30 and (627, 520) 78 x 30, unless a
// translation would not fit. Then the button widens to the left, keeping its right edge, and
// "Cancel" moves left with it. "Install" keeps room for the spinner beside its label, so it
// does not change size when the spinner stops.
wxRect InstallButtonRect(int labelWidth);
wxRect CancelButtonRect(int labelWidth, const wxRect& install);

// Spinner picture (1-4) for the process-wide frame counter: counter mod 4, with 0 as 4.
int SpinnerFrameFor(int counter);

}  // namespace SettingRules

}  // namespace KvDownloader
