#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxColour;
class wxDC;
class wxFont;
class wxGraphicsContext;

namespace KvDownloader {

// The text of a control that draws every pixel itself, on the graphics context or on the
// device context. GDI+ starts every line left to right, so a right-to-left line with a full
// stop or a Latin word came out in the wrong order (and under wine, in a mirrored device
// context, with its letters turned around). On Windows the text goes on the device context,
// whose text the system shapes and orders, a line whose first strong letter is right to left
// embedded right to left, as Pango orders it on GTK.
class KvControlText {
public:
    // Text on the graphics context.
    explicit KvControlText(wxGraphicsContext& gc);
    // Text on the device context; shapes, when given, is the graphics context on the same
    // device context, whose drawing is flushed before each text.
    explicit KvControlText(wxDC& dc, wxGraphicsContext* shapes = nullptr);

    void SetFont(const wxFont& font, const wxColour& colour);
    // In whole pixels, fractions dropped.
    wxSize GetExtent(const wxString& text) const;
    void Draw(const wxString& text, int x, int y);

private:
    wxGraphicsContext* m_gc;
    wxDC* m_dc;
};

}  // namespace KvDownloader
