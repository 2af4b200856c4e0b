#pragma once

#include <wx/stattext.h>

class wxDC;

namespace KvDownloader {

// A one-line label that draws its own text (no wrapping), so fonts render the same on every
// page. Right alignment keeps a 24-pixel margin on the right.
class KvStaticTextHighFont : public wxStaticText {
public:
    KvStaticTextHighFont(wxWindow* parent, wxWindowID id, const wxString& label,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = 0);

private:
    void OnPaint(wxPaintEvent& event);
    void Draw(wxDC& dc);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
