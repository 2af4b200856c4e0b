#pragma once

#include <wx/textctrl.h>

class wxGraphicsContext;

namespace KvDownloader {

class KvControlText;

// A read-only box with a downward chevron, drawn in the installer's style. The mouse never
// gives it a caret or a selection; left-button up is left for the page (to open a list).
class KvTextCtrlWithArrow : public wxTextCtrl {
public:
    KvTextCtrlWithArrow(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = 0, const wxValidator& validator = wxDefaultValidator,
                        const wxString& name = wxTextCtrlNameStr);

    void SetRightToLeft(bool rtl);
    bool IsRightToLeft() const;

    // The value as drawn: shortened in the middle when it would run under the chevron, so a
    // deep folder still shows where it starts and where it ends.
    wxString GetDisplayedText() const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseIgnored(wxMouseEvent& event);
    void Draw(wxGraphicsContext& gc, KvControlText& label);

    wxColour m_backgroundColour;
    wxColour m_borderColour;
    wxColour m_textColour;
    bool m_bRightToLeft;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
