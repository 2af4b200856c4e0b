/*
 * Draws a label's text itself, on one line, by two routes that meet in Draw: the paint event, and
 * the painter handed to RouteNativeDrawing. Draw measures the text and places it by the alignment
 * flags and the client width.
 */
#include "ui/KvStaticTextHighFont.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "ui/KvControlPaint.h"
#include "ui/KvControlText.h"

namespace KvDownloader {

wxBEGIN_EVENT_TABLE(KvStaticTextHighFont, wxStaticText)
    EVT_PAINT(KvStaticTextHighFont::OnPaint)
wxEND_EVENT_TABLE()

KvStaticTextHighFont::KvStaticTextHighFont(wxWindow* parent, wxWindowID id, const wxString& label,
                                           const wxPoint& pos, const wxSize& size, long style)
    : wxStaticText(parent, id, label, pos, size, style, "staticText") {
    KvControlPaint::RouteNativeDrawing(this, KvControlPaint::DCPainter([this](wxDC& dc) {
                                           // The native label has no background erasing of its own
                                           // to fall back on.
                                           if (UseBgCol()) {
                                               // Has to come before Draw, as the fill would cover
                                               // the text.
                                               dc.SetBrush(wxBrush(GetBackgroundColour()));
                                               dc.SetPen(*wxTRANSPARENT_PEN);
                                               dc.DrawRectangle(GetClientRect());
                                           }
                                           Draw(dc);
                                       }));
}

void KvStaticTextHighFont::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Draw(dc);
}

void KvStaticTextHighFont::Draw(wxDC& dc) {
    const wxString label = GetLabel();
    KvControlText text(dc);
    // The font is set first because the extent below is measured with it.
    text.SetFont(GetFont(), GetForegroundColour());
    const int textW = text.GetExtent(label).x;
    const int width = GetClientSize().x;
    int x = 0;
    if (HasFlag(wxALIGN_RIGHT)) {
        // At 100% scale a 100-pixel text in a 300-pixel label starts at 176. A text too wide for
        // the label starts at 0, so its end is cut off and not its beginning.
        x = std::max(0, width - textW - FromDIP(24));
    } else if (HasFlag(wxALIGN_CENTRE_HORIZONTAL)) {
        x = std::max(0, (width - textW) / 2);
    }
    text.Draw(label, x, FromDIP(5));
}

}  // namespace KvDownloader
