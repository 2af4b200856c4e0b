#pragma once

#include <wx/string.h>

#include <functional>

#include "base/KvExitCode.h"

class wxDialog;
class wxWindow;

namespace KvDownloader {

// The dialogs every page shows, in the installer's message box.
namespace PageDialogs {

// "You're about to cancel the installation." with Continue and Exit: true for Exit.
bool ConfirmQuit(wxWindow* parent);
// The quit confirmation's title in the current language.
wxString QuitTitle();
// A notice with a single "OK" button: true when it was closed with OK.
bool ShowNotice(wxWindow* parent, const wxString& message, const wxString& title = wxString());
// Shows a file or folder dialog and gives the chosen path, or an empty one when the user
// cancelled.
wxString AskPath(wxDialog& dialog);
// Tests answer file and folder dialogs here instead (the GTK dialogs hand out no path unless
// a person used them); an empty function brings the system dialogs back.
using PathAnswer = std::function<wxString(wxDialog& dialog)>;
void SetPathAnswer(PathAnswer answer);

// Ends the program through the toolkit's main loop with exitCode (a KvExitCode); remaining
// windows go with it.
void RequestAppExit(int exitCode);

}  // namespace PageDialogs

}  // namespace KvDownloader
