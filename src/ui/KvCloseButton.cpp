#include "ui/KvCloseButton.h"

namespace KvDownloader {

KvCloseButton::KvCloseButton(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxTRANSPARENT_WINDOW, "panel") {
    // A see-through window draws over what it drew before: the ring goes only when the page
    // beneath is drawn again.
    const auto repaint = [this](wxFocusEvent& event) {
        event.Skip();
        GetParent()->RefreshRect(GetRect());
        Refresh();
    };
    Bind(wxEVT_SET_FOCUS, repaint);
    Bind(wxEVT_KILL_FOCUS, repaint);
}

}  // namespace KvDownloader
