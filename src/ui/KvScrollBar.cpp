#include "ui/KvScrollBar.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "ui/KvColours.h"
#include "ui/KvControlPaint.h"

namespace KvDownloader {

wxBEGIN_EVENT_TABLE(KvScrollBar, wxScrollBar)
    EVT_PAINT(KvScrollBar::OnPaint)
    EVT_SCROLL_TOP(KvScrollBar::OnScrollIgnored)
    EVT_SCROLL_BOTTOM(KvScrollBar::OnScrollIgnored)
    EVT_SCROLL_LINEUP(KvScrollBar::OnScrollIgnored)
    EVT_SCROLL_LINEDOWN(KvScrollBar::OnScrollIgnored)
    EVT_SCROLL_PAGEUP(KvScrollBar::OnScrollIgnored)
    EVT_SCROLL_PAGEDOWN(KvScrollBar::OnScrollIgnored)
    EVT_SCROLL_THUMBTRACK(KvScrollBar::OnScrollIgnored)
    EVT_SCROLL_THUMBRELEASE(KvScrollBar::OnScrollIgnored)
    EVT_SCROLL_CHANGED(KvScrollBar::OnScrollIgnored)
    EVT_ERASE_BACKGROUND(KvScrollBar::OnEraseIgnored)
    EVT_LEFT_DCLICK(KvScrollBar::OnMouseIgnored)
    EVT_SIZE(KvScrollBar::OnSize)
wxEND_EVENT_TABLE()

KvScrollBar::KvScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style)
    : wxScrollBar(parent, id, pos, size, style, wxDefaultValidator, "scrollBar"), m_iThumbTop(2) {
    Bind(wxEVT_SCROLL_THUMBTRACK, &KvScrollBar::OnScrollIgnored, this);
    Bind(wxEVT_SCROLL_CHANGED, &KvScrollBar::OnScrollIgnored, this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    KvControlPaint::RouteNativeDrawing(
        this, KvControlPaint::ContextPainter([this](wxGraphicsContext& gc) { Draw(gc); }));
}

void KvScrollBar::SetThumbTop(int top) {
    m_iThumbTop = top;
    Refresh();
}

void KvScrollBar::OnScrollIgnored(wxScrollEvent&) {}

void KvScrollBar::OnEraseIgnored(wxEraseEvent&) {}

void KvScrollBar::OnMouseIgnored(wxMouseEvent&) {}

void KvScrollBar::OnSize(wxSizeEvent&) {
    Refresh();
}

void KvScrollBar::OnPaint(wxPaintEvent&) {
    KvControlPaint::PaintBuffered(this, [this](wxGraphicsContext& gc) { Draw(gc); });
}

void KvScrollBar::Draw(wxGraphicsContext& gc) {
    const wxRect r = GetClientRect();
    gc.SetPen(wxPen(KvColours::PanelGrey(), 1, wxPENSTYLE_SOLID));
    gc.SetBrush(wxBrush(KvColours::PanelGrey(), wxBRUSHSTYLE_SOLID));
    gc.DrawRectangle(r.x, r.y, r.width, r.height);

    gc.SetBrush(wxBrush(wxColour(70, 70, 70)));
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.DrawRoundedRectangle(r.x, r.y, r.width, r.height, 5);

    const wxRect inner = wxRect(r).Deflate(2);
    gc.SetBrush(wxBrush(wxColour(90, 90, 90)));
    const int thumbLength = GetThumbSize();
    if (m_iThumbTop < 0) {
        m_iThumbTop = 0;
    }
    if (m_iThumbTop > r.height - thumbLength) {
        m_iThumbTop = r.height - thumbLength;
    }
    gc.DrawRoundedRectangle(inner.x, m_iThumbTop, inner.width, thumbLength, 5);
}

}  // namespace KvDownloader
