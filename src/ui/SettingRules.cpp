#include "ui/SettingRules.h"

#include <wx/filefn.h>

namespace KvDownloader {
namespace SettingRules {

namespace {
constexpr size_t kNameBreak = 40;
}  // namespace

wxString BreakLongName(const wxString& name) {
    if (name.length() <= kNameBreak) {
        return name;
    }
    return name.Left(kNameBreak) + "\n" + name.Mid(kNameBreak);
}

wxString DiskSpaceNotice(const wxString& translatedMessage, const wxString& executableName) {
    wxString message = translatedMessage;
    message.Replace("pilvo%packname1", BreakLongName(executableName));
    return message;
}

wxString ComposeInstallFolder(const wxString& chosen, const wxString& appName) {
    wxString folder = chosen;
    if (!folder.EndsWith(wxString(wxFILE_SEP_PATH))) {
        folder += wxFILE_SEP_PATH;
    }
    return folder + appName;
}

int SpinnerFrameFor(int counter) {
    const int k = counter % 4;
    return k == 0 ? 4 : k;
}

}  // namespace SettingRules
}  // namespace KvDownloader
