#include "ui/PageDialogs.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "base/KvAppExit.h"
#include "base/KvLangManager.h"
#include "ui/KvMessageBox.h"

namespace KvDownloader {
namespace PageDialogs {

namespace {
PathAnswer& PathAnswerSlot() {
    static PathAnswer answer;
    return answer;
}
}  // namespace

wxString QuitTitle() {
    // The "modify_" prefix only keeps this key apart from the plain sentence's; where the table
    // gives the key back (English is its own key) it must not reach the screen.
    wxString title = Tr("modify_You're about to cancel the installation.");
    title.StartsWith("modify_", &title);
    return title;
}

bool ConfirmQuit(wxWindow* parent) {
    const int buttons = KvMessageBox::kButtonsContinueExit;
    KvMessageBox box(parent, Tr("Pilvo won't be installed on your computer. Quit anyway?"),
                     QuitTitle(), &buttons);
    return box.ShowModal() == wxID_CANCEL;
}

bool ShowNotice(wxWindow* parent, const wxString& message, const wxString& title) {
    const int buttons = KvMessageBox::kButtonsOk;
    KvMessageBox box(parent, message, title, &buttons);
    return box.ShowModal() == wxID_OK;
}

wxString AskPath(wxDialog& dialog) {
    if (PathAnswerSlot()) {
        return PathAnswerSlot()(dialog);
    }
    if (dialog.ShowModal() != wxID_OK) {
        return wxString();
    }
    if (auto* file = dynamic_cast<wxFileDialog*>(&dialog)) {
        return file->GetPath();
    }
    if (auto* folder = dynamic_cast<wxDirDialog*>(&dialog)) {
        return folder->GetPath();
    }
    return wxString();
}

void SetPathAnswer(PathAnswer answer) {
    PathAnswerSlot() = std::move(answer);
}

void RequestAppExit(int exitCode) {
    SetExitCode(exitCode);
    if (wxTheApp) {
        wxTheApp->ExitMainLoop();
    }
}

}  // namespace PageDialogs
}  // namespace KvDownloader
