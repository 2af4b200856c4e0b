#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

class wxWindow;

namespace KvDownloader {

// What a screen reader is told about the controls the pages draw themselves: native controls
// speak for themselves, drawn ones get a role and a name here, and painted parts without a
// window of their own are added as children of the window that paints them. On GTK this goes
// through ATK, on Windows through MSAA; elsewhere it does nothing yet.
class KvAccessibility {
public:
    enum class Role {
        kPushButton,
        kScrollBar,
        kList,
        kListItem,
        kComboBox,
        kProgressBar,
        kImage,
        kLabel,
        kText,
        kPanel,
    };

    // A painted part of a window, told as a child of it; where is in the window's client
    // pixels.
    struct Part {
        Role role;
        wxString name;
        wxRect where;
        bool selected = false;
    };

    static void Describe(wxWindow* window, Role role, const wxString& name);
    // The value of a progress or scroll bar, told to listeners when it changes.
    static void SetValue(wxWindow* window, double value, double maximum);
    static void SetParts(wxWindow* window, const std::vector<Part>& parts);
    // Every button and label under top (not yet described) is told by its own label, which
    // it follows as it changes. Where the system's proxies already give them their roles
    // (GTK) this does nothing.
    static void DescribeLabels(wxWindow* top);
};

}  // namespace KvDownloader
