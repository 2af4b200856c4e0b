#pragma once

#include <wx/panel.h>

namespace KvDownloader {

// The small x in a page's corner: drawn by its page, and a keyboard stop like any button (a
// panel with no children would be one only by accident of the port).
class KvCloseButton : public wxPanel {
public:
    KvCloseButton(wxWindow* parent, const wxPoint& pos, const wxSize& size);

    bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }
    bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }
    bool AcceptsFocusRecursively() const override { return AcceptsFocus(); }
};

}  // namespace KvDownloader
