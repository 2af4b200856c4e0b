#pragma once

#include <wx/arrstr.h>
#include <wx/vlbox.h>

namespace KvDownloader {

// The drop-down list under a KvTextCtrlWithArrow: plain rows, the selected one in blue.
// Right-to-left alignment is done when drawing; the control itself stays left-to-right.
class KvListBox : public wxVListBox {
public:
    KvListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              const wxArrayString& items, long style = 0);

    void SetRightToLeft(bool rtl);
    // Tells screen readers the list's name, its items and the selected one; again after each
    // selection.
    void Describe(const wxString& name);
    // Item n, or an empty string when there is no such item.
    wxString GetString(size_t n) const;
    // The selected item, or an empty string when nothing is selected.
    wxString GetStringSelection() const;

    // Tells screen readers the items and which is selected; a selection made in code does not
    // go through the toolkit's event.
    void DescribeItems();

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    bool m_bRightToLeft;
    wxArrayString m_items;
};

}  // namespace KvDownloader
