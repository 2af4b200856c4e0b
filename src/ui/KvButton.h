#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>

class wxGraphicsContext;

namespace KvDownloader {

class KvControlText;

// A push button drawn in the installer's style: a rounded face on a square of corner colour,
// a centred label and an optional 20 x 20 icon. It looks the same in every state.
class KvButton : public wxButton {
public:
    // The icon is drawn this size, this far from the label.
    static constexpr int kIconSize = 20;
    static constexpr int kIconGap = 2;

    KvButton(wxWindow* parent, wxWindowID id, const wxString& label,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = 0);

    // Setters only store; the caller refreshes when it needs to.
    void SetCornerColour(const wxColour& colour) { m_cornerColour = colour; }
    void SetFaceColour(const wxColour& colour) { m_faceColour = colour; }
    void SetLabelColour(const wxColour& colour) { m_labelColour = colour; }
    void SetCornerRadius(int radius) { m_iCornerRadius = radius; }
    // An invalid bitmap removes the icon.
    void SetIcon(const wxBitmap& icon) { m_icon = icon; }
    const wxBitmap& GetIcon() const { return m_icon; }
    void SetIconAfterLabel(bool after) { m_bIconAfterLabel = after; }

    virtual void OnPaint(wxPaintEvent& event);

protected:
    wxSize DoGetBestSize() const override;

private:
    void Draw(wxGraphicsContext& gc, KvControlText& text);

    wxColour m_cornerColour;
    wxColour m_faceColour;
    wxColour m_labelColour;
    wxBitmap m_icon;
    int m_iCornerRadius;
    bool m_bIconAfterLabel;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
