#pragma once

#include <wx/window.h>

class wxGraphicsContext;

namespace KvDownloader {

// A drawn vertical scroll indicator. It is a plain window, not a native scroll bar: the
// native one takes the pointer's presses, drags and wheel notches for itself before the page
// sees them. It emits no scroll events; the page moves the thumb with SetThumbTop from mouse
// events it binds on this window.
class KvScrollBar : public wxWindow {
public:
    KvScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // Clamped into the track only when painting.
    void SetThumbTop(int top);
    int GetThumbTop() const { return m_iThumbTop; }
    void SetThumbLength(int length);
    int GetThumbLength() const { return m_iThumbLength; }

    // Only the pointer uses it: the keys scroll through the text.
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseIgnored(wxEraseEvent& event);
    void OnMouseIgnored(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void Draw(wxGraphicsContext& gc);

    int m_iThumbTop;
    int m_iThumbLength;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
