/*
 * Draws a progress bar by hand from a value and a range that is fixed at construction. The setters
 * drop a call that changes nothing, store the new state and ask for a repaint; OnPaint then works
 * the fill out afresh from the stored numbers, so no pixel position is kept between paints.
 */
#include "ui/KvProgressBar.h"

#include "ui/KvAccessibility.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>

#include <algorithm>
#include <memory>

#include "ui/KvColours.h"

namespace KvDownloader {

wxBEGIN_EVENT_TABLE(KvProgressBar, wxWindow)
    EVT_PAINT(KvProgressBar::OnPaint)
    EVT_ERASE_BACKGROUND(KvProgressBar::OnEraseIgnored)
wxEND_EVENT_TABLE()

KvProgressBar::KvProgressBar(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos,
                             const wxSize& size)
    : m_iValue(0), m_iRange(range), m_bReversed(false) {
    // Set before Create, so the window has the style from the start; it promises that OnPaint
    // covers the whole area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, wxBORDER_NONE, "panel");
    SetBackgroundColour(KvColours::PanelGrey());
    SetDoubleBuffered(true);
}

void KvProgressBar::SetValue(int value) {
    // The upper bound is applied first, so a negative range still ends in 0.
    value = std::max(0, std::min(value, m_iRange));
    if (value == m_iValue) {
        return;
    }
    m_iValue = value;
    KvAccessibility::SetValue(this, m_iValue, m_iRange);
    Refresh(false);
    // Paints at once instead of at the next turn of the event loop, so the bar moves even while
    // the caller keeps the GUI thread busy.
    Update();
}

void KvProgressBar::Describe(const wxString& name) {
    KvAccessibility::Describe(this, KvAccessibility::Role::kProgressBar, name);
    KvAccessibility::SetValue(this, m_iValue, m_iRange);
}

void KvProgressBar::SetReversed(bool reversed) {
    if (reversed == m_bReversed) {
        return;
    }
    m_bReversed = reversed;
    Refresh(false);
}

void KvProgressBar::OnEraseIgnored(wxEraseEvent&) {}

void KvProgressBar::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) {
        return;
    }
    const wxRect r = GetClientRect();
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc->SetBrush(wxBrush(KvColours::PanelGrey()));
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->DrawRectangle(r.x, r.y, r.width, r.height);

    const double radius = r.height / 2.0;
    gc->SetBrush(wxBrush(wxColour(40, 40, 40)));
    gc->DrawRoundedRectangle(r.x, r.y, r.width, r.height, radius);
    if (m_iValue <= 0 || m_iRange <= 0) {
        return;
    }
    // Multiplied as doubles, so a large value cannot overflow an int: 200 pixels at 50 of 150 give
    // 66.67, cut to 66. Reversed, that fill starts at 134.
    const int fill = static_cast<int>(static_cast<double>(r.width) * m_iValue / m_iRange);
    if (fill <= 0) {
        return;
    }
    const int x = m_bReversed ? r.x + r.width - fill : r.x;
    gc->SetBrush(wxBrush(KvColours::AccentYellow()));
    gc->DrawRoundedRectangle(x, r.y, fill, r.height, radius);
}

}  // namespace KvDownloader
