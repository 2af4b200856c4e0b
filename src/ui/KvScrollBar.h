#pragma once

#include <wx/scrolbar.h>

class wxGraphicsContext;

namespace KvDownloader {

// A drawn vertical scroll indicator. It emits no scroll events of its own: the page moves the
// thumb with SetThumbTop from mouse events it handles itself. The thumb length is the scroll
// bar's thumb size as set through SetScrollbar.
class KvScrollBar : public wxScrollBar {
public:
    KvScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxSB_VERTICAL);

    // Clamped into the track only when painting.
    void SetThumbTop(int top);
    int GetThumbTop() const { return m_iThumbTop; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnScrollIgnored(wxScrollEvent& event);
    void OnEraseIgnored(wxEraseEvent& event);
    void OnMouseIgnored(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void Draw(wxGraphicsContext& gc);

    int m_iThumbTop;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
