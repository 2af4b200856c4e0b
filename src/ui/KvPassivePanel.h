#pragma once

#include <wx/panel.h>

namespace KvDownloader {

// A panel that only shows things and takes the pointer: never a keyboard stop.
class KvPassivePanel : public wxPanel {
public:
    KvPassivePanel(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style);

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
    bool AcceptsFocusRecursively() const override { return false; }
};

}  // namespace KvDownloader
