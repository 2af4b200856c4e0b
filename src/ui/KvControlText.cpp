/*
 * Measures and draws text on a device context when there is one, otherwise on the graphics
 * context; m_dc being null makes that choice in every method. Both pointers are borrowed and must
 * outlive the object. Call SetFont first, since measuring and drawing use the font last set.
 */
#include "ui/KvControlText.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include "ui/RtlText.h"

namespace KvDownloader {

KvControlText::KvControlText(wxGraphicsContext& gc) : m_gc(&gc), m_dc(nullptr) {}

KvControlText::KvControlText(wxDC& dc, wxGraphicsContext* shapes) : m_gc(shapes), m_dc(&dc) {}

void KvControlText::SetFont(const wxFont& font, const wxColour& colour) {
    if (!m_dc) {
        m_gc->SetFont(font, colour);
        return;
    }
    m_dc->SetFont(font);
    m_dc->SetTextForeground(colour);
}

wxSize KvControlText::GetExtent(const wxString& text) const {
    if (m_dc) {
        return m_dc->GetTextExtent(text);
    }
    double width = 0;
    double height = 0;
    m_gc->GetTextExtent(text, &width, &height);
    return wxSize(static_cast<int>(width), static_cast<int>(height));
}

void KvControlText::Draw(const wxString& text, int x, int y) {
    if (!m_dc) {
        m_gc->DrawText(text, x, y);
        return;
    }
    // Shapes still queued in the graphics context could otherwise land on top of the text.
    if (m_gc) {
        m_gc->Flush();
    }
    m_dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
#ifdef __WXMSW__
    m_dc->DrawText(EmbedReadingOrder(text), x, y);
#else
    m_dc->DrawText(text, x, y);
#endif
}

}  // namespace KvDownloader
