/*
 * Draws a push button from scratch: a square in the corner colour, a rounded face, a focus ring,
 * then icon and label. The same Draw serves two routes, the paint event through OnPaint and the
 * native drawing hooked up in the constructor. DoGetBestSize measures label and icon with the same
 * icon constants, so sizers leave room for what Draw places.
 */
#include "ui/KvButton.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <algorithm>

#include "ui/KvColours.h"
#include "ui/KvControlPaint.h"
#include "ui/KvControlText.h"

namespace KvDownloader {

wxBEGIN_EVENT_TABLE(KvButton, wxButton)
    EVT_PAINT(KvButton::OnPaint)
wxEND_EVENT_TABLE()

KvButton::KvButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                   const wxSize& size, long style)
    : wxButton(parent, id, label, pos, size, style, wxDefaultValidator, "button"),
      m_cornerColour(KvColours::PanelGrey()),
      m_faceColour(92, 97, 105),
      m_labelColour(KvColours::White()),
      m_iCornerRadius(15),
      m_bIconAfterLabel(false) {
    // The buffered paint device context in PaintBuffered requires this style; it also keeps the
    // system from erasing the background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The drawing places label and icon itself, the same in every language. On a page laid out
    // right to left Windows would mirror the button's device context, and the paint buffer
    // copied through it turns the label's letters around.
    SetLayoutDirection(wxLayout_LeftToRight);
    // A best size cached while the base class was being constructed cannot have come from the
    // override below, as virtual calls do not reach it then.
    InvalidateBestSize();
    KvControlPaint::RouteNativeDrawing(
        this, KvControlPaint::TextPainter(
                  [this](wxGraphicsContext& gc, KvControlText& text) { Draw(gc, text); }));
    KvControlPaint::RepaintOnFocus(this);
}

void KvButton::OnPaint(wxPaintEvent&) {
    KvControlPaint::PaintBuffered(
        this, KvControlPaint::TextPainter(
                  [this](wxGraphicsContext& gc, KvControlText& text) { Draw(gc, text); }));
}

void KvButton::Draw(wxGraphicsContext& gc, KvControlText& text) {
    const wxRect r = GetClientRect();
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetPen(wxPen(m_cornerColour, 1, wxPENSTYLE_SOLID));
    gc.SetBrush(wxBrush(m_cornerColour, wxBRUSHSTYLE_SOLID));
    gc.DrawRectangle(r.x, r.y, r.width, r.height);
    gc.SetPen(wxPen(m_faceColour, 1, wxPENSTYLE_SOLID));
    gc.SetBrush(wxBrush(m_faceColour, wxBRUSHSTYLE_SOLID));
    // The face stops two units short of the right edge, so a strip of the corner colour stays
    // visible there.
    const wxRect face(r.x, r.y, r.width - FromDIP(2), r.height);
    gc.DrawRoundedRectangle(face.x, face.y, face.width, face.height, FromDIP(m_iCornerRadius));
    if (HasFocus()) {
        // Inside the face, in the label's colour: it stands out from every face colour.
        KvControlPaint::DrawFocusRing(gc, this, wxRect(face).Deflate(FromDIP(3)), m_labelColour,
                                      std::max(2, m_iCornerRadius - 3));
    }

    text.SetFont(GetFont(), m_labelColour);
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxString label = GetLabel();
    const wxSize extent = text.GetExtent(label);
    const int textW = extent.x;
    const wxSize size = GetSize();
    const int y = (size.y - extent.y) / 2;
    if (!m_icon.IsOk()) {
        text.Draw(label, (size.x - textW) / 2 - 1, y);
        return;
    }
    const int iconSize = FromDIP(kIconSize);
    const int iconGap = FromDIP(kIconGap);
    // Icon, gap and label are centred as one block. At 100 %, a 200 wide button with a 60 wide
    // label gives (200 - 82) / 2 - 1 = 58, so the icon sits at 58 and the label at 80; with the
    // icon after the label, the label sits at 58 and the icon at 120. Content wider than the
    // button starts at 0 and runs over on the right.
    const int left = std::max(0, (size.x - (textW + iconSize + iconGap)) / 2 - 1);
    int labelX = left + iconSize + iconGap;
    int iconX = left;
    if (m_bIconAfterLabel) {
        labelX = left;
        iconX = left + textW + iconGap;
    }
    gc.DrawBitmap(m_icon, std::max(0, iconX), y - FromDIP(2), iconSize, iconSize);
    text.Draw(label, std::max(0, labelX), y);
}

wxSize KvButton::DoGetBestSize() const {
    int w = 0;
    int h = 0;
    GetTextExtent(GetLabel(), &w, &h);
    // At 100 %, a 60 x 16 label with an icon asks for 60 + 28 + 22 = 110 by 16 + 14 = 30.
    w += FromDIP(28);
    if (m_icon.IsOk()) {
        w += FromDIP(kIconSize + kIconGap);
    }
    return wxSize(w, h + FromDIP(14));
}

}  // namespace KvDownloader
