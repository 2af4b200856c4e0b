/*
 * Turns a text control into a drawn box with a chevron. The paint event and the painter handed to
 * RouteNativeDrawing both end in Draw, which lays the box out from its size, focus and reading
 * direction. GetDisplayedText shortens the value and Draw places the result with the same margins
 * of 11, 24 and 30, so a change to them must be made in both.
 */
#include "ui/KvTextCtrlWithArrow.h"

#include <wx/brush.h>
#include <wx/control.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <algorithm>

#include "ui/KvColours.h"
#include "ui/KvControlPaint.h"
#include "ui/KvControlText.h"

namespace KvDownloader {

wxBEGIN_EVENT_TABLE(KvTextCtrlWithArrow, wxTextCtrl)
    EVT_PAINT(KvTextCtrlWithArrow::OnPaint)
    EVT_LEFT_DOWN(KvTextCtrlWithArrow::OnMouseIgnored)
    EVT_LEFT_DCLICK(KvTextCtrlWithArrow::OnMouseIgnored)
wxEND_EVENT_TABLE()

KvTextCtrlWithArrow::KvTextCtrlWithArrow(wxWindow* parent, wxWindowID id, const wxString& value,
                                         const wxPoint& pos, const wxSize& size, long style,
                                         const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name),
      m_backgroundColour(KvColours::PanelGrey()),
      m_borderColour(KvColours::White()),
      m_textColour(KvColours::White()),
      m_bRightToLeft(false) {
    SetEditable(false);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    KvControlPaint::RouteNativeDrawing(
        this, KvControlPaint::TextPainter(
                  [this](wxGraphicsContext& gc, KvControlText& text) { Draw(gc, text); }));
    // Draw chooses the border by HasFocus, so a change of focus needs a new paint.
    KvControlPaint::RepaintOnFocus(this);
}

void KvTextCtrlWithArrow::SetRightToLeft(bool rtl) {
    m_bRightToLeft = rtl;
    // The drawing mirrors itself. Windows would mirror a right-to-left window's device
    // context, and the paint buffer copied through it turns the text around.
    SetLayoutDirection(wxLayout_LeftToRight);
    Refresh();
}

bool KvTextCtrlWithArrow::IsRightToLeft() const {
    // SetRightToLeft keeps the window itself left to right, so after it only the flag tells the
    // direction; the window's own layout counts for a box that was laid out right to left by other
    // means.
    return m_bRightToLeft || GetLayoutDirection() == wxLayout_RightToLeft;
}

// Without Skip the press ends here and the native control does not act on it.
void KvTextCtrlWithArrow::OnMouseIgnored(wxMouseEvent&) {}

wxString KvTextCtrlWithArrow::GetDisplayedText() const {
    // Text starts 11 pixels in (right to left: ends 24 in) and keeps clear of the chevron's
    // 30-pixel corner.
    const int room = GetSize().x - FromDIP(30) - FromDIP(IsRightToLeft() ? 24 : 11);
    // A screen context can measure outside a paint event, so the text can be asked for at other
    // times too. At 100% scale a box 200 wide leaves 159 pixels for the text, or 146 right to
    // left.
    wxScreenDC dc;
    dc.SetFont(GetFont());
    return wxControl::Ellipsize(GetValue(), dc, wxELLIPSIZE_MIDDLE, std::max(0, room));
}

void KvTextCtrlWithArrow::OnPaint(wxPaintEvent&) {
    KvControlPaint::PaintBuffered(
        this, KvControlPaint::TextPainter(
                  [this](wxGraphicsContext& gc, KvControlText& text) { Draw(gc, text); }));
}

void KvTextCtrlWithArrow::Draw(wxGraphicsContext& gc, KvControlText& label) {
    const wxSize size = GetSize();
    const wxRect r = GetClientRect();
    const bool rtl = IsRightToLeft();
    // The chevron is 10 wide and 5 deep: in a box 200 wide at 100% scale it spans 175 to 185, or
    // 15 to 25 right to left.
    const int chevronLeft = rtl ? FromDIP(15) : size.x - FromDIP(25);
    const wxPoint2DDouble first(chevronLeft, FromDIP(11));
    const wxPoint2DDouble middle(chevronLeft + FromDIP(5), FromDIP(16));
    const wxPoint2DDouble third(chevronLeft + FromDIP(10), FromDIP(11));

    gc.SetPen(wxPen(m_backgroundColour, 1, wxPENSTYLE_SOLID));
    gc.SetBrush(wxBrush(m_backgroundColour, wxBRUSHSTYLE_SOLID));
    gc.DrawRectangle(r.x, r.y, r.width, r.height);
    const wxRect border(r.x, r.y, r.width - FromDIP(3), r.height - FromDIP(3));
    if (HasFocus()) {
        KvControlPaint::DrawFocusRing(gc, this, border, KvColours::AccentYellow(), 4);
    } else {
        gc.SetPen(wxPen(m_borderColour, 1, wxPENSTYLE_SOLID));
        gc.DrawRoundedRectangle(border.x, border.y, border.width, border.height, FromDIP(4));
    }
    // Set after both branches, because the focus branch chooses no pen here.
    gc.SetPen(wxPen(m_borderColour, 1, wxPENSTYLE_SOLID));
    gc.StrokeLine(first.m_x, first.m_y, middle.m_x, middle.m_y);
    gc.StrokeLine(third.m_x, third.m_y, middle.m_x, middle.m_y);

    label.SetFont(GetFont(), m_textColour);
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxString text = GetDisplayedText();
    const wxSize extent = label.GetExtent(text);
    const int y = (size.y - extent.y) / 2 - 1;
    // Right to left the text ends 24 from the right edge: in a box 200 wide, a 100-pixel text
    // starts at 76. The lower bound of 30 keeps it off the chevron.
    const int x = rtl ? std::max(FromDIP(30), size.x - FromDIP(24) - extent.x) : FromDIP(11);
    label.Draw(text, x, y);
}

}  // namespace KvDownloader
