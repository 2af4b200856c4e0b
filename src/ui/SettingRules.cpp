/*
 * Computes texts, rectangles and picture numbers for the setting page from plain arguments,
 * keeping no state between calls. The disk-space notice uses the name breaker, and the Install
 * rectangle has to be computed first, because Cancel is placed from its left edge.
 */
#include "ui/SettingRules.h"

#include <wx/filefn.h>

#include <algorithm>

#include "ui/KvButton.h"

namespace KvDownloader {
namespace SettingRules {

namespace {
constexpr size_t kNameBreak = 40;
// Least room between a button's edge and its label (or spinner).
constexpr int kLabelPadding = 6;
constexpr int kButtonRowY = 520;
constexpr int kButtonHeight = 30;
constexpr int kInstallRight = 724 + 77;
constexpr int kButtonGap = 19;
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
    // Avoids a doubled separator: with "/" as separator, "/opt" and "/opt/" both give "/opt/" plus
    // the name.
    if (!folder.EndsWith(wxString(wxFILE_SEP_PATH))) {
        folder += wxFILE_SEP_PATH;
    }
    return folder + appName;
}

wxRect InstallButtonRect(int labelWidth) {
    const int content = labelWidth + KvButton::kIconSize + KvButton::kIconGap;
    const int width = std::max(77, content + 2 * kLabelPadding);
    return wxRect(kInstallRight - width, kButtonRowY, width, kButtonHeight);
}

wxRect CancelButtonRect(int labelWidth, const wxRect& install) {
    // For a label 100 wide and Install at x 724, the width is 112 and x is 724 - 19 - 112 = 593.
    const int width = std::max(78, labelWidth + 2 * kLabelPadding);
    return wxRect(install.x - kButtonGap - width, kButtonRowY, width, kButtonHeight);
}

int SpinnerFrameFor(int counter) {
    // Counters 1, 2, 3, 4, 5 give 1, 2, 3, 4, 1. The counter must not be negative, since -1 would
    // come back as -1.
    const int k = counter % 4;
    return k == 0 ? 4 : k;
}

}  // namespace SettingRules
}  // namespace KvDownloader
