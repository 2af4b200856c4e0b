#pragma once

#include <wx/window.h>

namespace KvDownloader {

// A thin rounded bar: a dark track and a yellow fill from the left, or from the right when
// reversed. It repaints only when the value really changes.
class KvProgressBar : public wxWindow {
public:
    KvProgressBar(wxWindow* parent, wxWindowID id, int range,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Clamped to [0, range].
    void SetValue(int value);
    int GetValue() const { return m_iValue; }
    int GetRange() const { return m_iRange; }
    void SetReversed(bool reversed);
    // Tells screen readers the bar's name and its value, and from then on each change.
    void Describe(const wxString& name);
    bool IsReversed() const { return m_bReversed; }

    // Shows, never a keyboard stop.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseIgnored(wxEraseEvent& event);

    int m_iValue;
    int m_iRange;
    bool m_bReversed;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
