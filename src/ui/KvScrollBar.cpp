/*
 * Paints a track and a thumb whose top and length are given in pixels. The setters store the
 * number as it comes and ask for a repaint; Draw brings the top into range and writes it back, so
 * GetThumbTop can return an out-of-range top until the next paint.
 */
#include "ui/KvScrollBar.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "ui/KvColours.h"
#include "ui/KvControlPaint.h"

namespace KvDownloader {

wxBEGIN_EVENT_TABLE(KvScrollBar, wxWindow)
    EVT_PAINT(KvScrollBar::OnPaint)
    EVT_ERASE_BACKGROUND(KvScrollBar::OnEraseIgnored)
    EVT_LEFT_DCLICK(KvScrollBar::OnMouseIgnored)
    EVT_SIZE(KvScrollBar::OnSize)
wxEND_EVENT_TABLE()

KvScrollBar::KvScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE, "scrollBar"),
      m_iThumbTop(2),
      m_iThumbLength(0) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void KvScrollBar::SetThumbTop(int top) {
    m_iThumbTop = top;
    Refresh();
}

void KvScrollBar::SetThumbLength(int length) {
    m_iThumbLength = length;
    Refresh();
}

void KvScrollBar::OnEraseIgnored(wxEraseEvent&) {}

// Ends a double click here, without Skip, so the default handling does not run. Handlers added
// with Bind are tried before this table.
void KvScrollBar::OnMouseIgnored(wxMouseEvent&) {}

// A new height also moves the thumb's lower limit, so the whole bar is redrawn, not just the
// uncovered strip.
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
    const int radius = FromDIP(5);
    gc.DrawRoundedRectangle(r.x, r.y, r.width, r.height, radius);

    const wxRect inner = wxRect(r).Deflate(FromDIP(2));
    gc.SetBrush(wxBrush(wxColour(90, 90, 90)));
    const int thumbLength = m_iThumbLength;
    if (m_iThumbTop < 0) {
        m_iThumbTop = 0;
    }
    // With a height of 200 and a thumb of 50 the top stops at 150.
    if (m_iThumbTop > r.height - thumbLength) {
        m_iThumbTop = r.height - thumbLength;
    }
    gc.DrawRoundedRectangle(inner.x, m_iThumbTop, inner.width, thumbLength, radius);
}

}  // namespace KvDownloader
