/*
 * Paints the rows of a drop-down list by hand and passes the same rows on to the accessibility
 * layer. The strings copied in by the constructor feed the painting, the string getters and the
 * accessible parts, and the base class takes its row count from them. Right-to-left is a flag that
 * is read only while a row is drawn.
 */
#include "ui/KvListBox.h"

#include <wx/dc.h>

#include <algorithm>

#include "ui/KvAccessibility.h"
#include "ui/KvColours.h"
#include "ui/KvControlPaint.h"
#include "ui/KvControlText.h"

namespace KvDownloader {

namespace {
const wxColour kItemColour(59, 61, 64);
const wxColour kSelectionColour(48, 131, 255);
}  // namespace

KvListBox::KvListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     const wxArrayString& items, long style)
    : wxVListBox(parent, id, pos, size, style, "wxVListBox"),
      m_bRightToLeft(false),
      m_items(items) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(kItemColour);
    SetForegroundColour(wxColour(255, 255, 255, 216));
    SetSelectionBackground(kSelectionColour);
    SetItemCount(m_items.size());
    SetMargins(0, 0);
    // Bound first, so it runs after the owner's handlers, which skip the event on to it.
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        event.Skip();
        DescribeItems();
    });
    KvControlPaint::RepaintOnFocus(this);
}

void KvListBox::SetRightToLeft(bool rtl) {
    m_bRightToLeft = rtl;
    // A mirrored window would flip the x axis under OnDrawItem, which already moves the text to
    // the right edge by its own arithmetic.
    SetLayoutDirection(wxLayout_LeftToRight);
    Refresh();
}

void KvListBox::Describe(const wxString& name) {
    KvAccessibility::Describe(this, KvAccessibility::Role::kList, name);
    DescribeItems();
}

void KvListBox::DescribeItems() {
    std::vector<KvAccessibility::Part> parts;
    for (size_t i = 0; i < m_items.size(); ++i) {
        // A row that is scrolled out of view has an empty rectangle here.
        parts.push_back(
            {KvAccessibility::Role::kListItem, m_items[i], GetItemRect(i), IsSelected(i)});
    }
    KvAccessibility::SetParts(this, parts);
}

wxString KvListBox::GetString(size_t n) const {
    return n < m_items.size() ? m_items[n] : wxString();
}

wxString KvListBox::GetStringSelection() const {
    const int selection = GetSelection();
    return selection == wxNOT_FOUND ? wxString() : GetString(static_cast<size_t>(selection));
}

void KvListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    const bool selected = static_cast<int>(n) == GetSelection();
    dc.SetBrush(wxBrush(selected ? kSelectionColour : kItemColour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    if (selected && HasFocus()) {
        // Where the keys are: the row they move.
        const int width = FromDIP(2);
        // The pen is centred on the outline, so it moves in by half its width: 2 pixels on a row
        // 100 wide start at 1 and span 98.
        dc.SetPen(wxPen(KvColours::AccentYellow(), width));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect.x + width / 2, rect.y + width / 2, rect.width - width,
                         rect.height - width);
    }

    const wxString text = GetString(n);
    KvControlText label(dc);
    label.SetFont(GetFont(), GetForegroundColour());
    const wxSize extent = label.GetExtent(text);
    const int margin = FromDIP(12);
    int x = rect.x + margin;
    if (m_bRightToLeft) {
        // A 50-wide text in a 200-wide row at 0 with margin 12 starts at 138; one too wide falls
        // back to the left margin, so its beginning stays visible.
        x = std::max(rect.x + margin, rect.x + rect.width - margin - extent.x);
    }
    label.Draw(text, x, rect.y + std::max(0, (rect.height - extent.y) / 2));
}

wxCoord KvListBox::OnMeasureItem(size_t) const {
    return GetCharHeight();
}

}  // namespace KvDownloader
