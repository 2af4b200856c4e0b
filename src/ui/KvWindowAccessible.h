#pragma once

#include <wx/defs.h>

#ifdef __WXMSW__

#include <wx/access.h>

#include <vector>

#include "ui/KvAccessibility.h"

namespace KvDownloader {

// What a window of ours tells screen readers through MSAA. Whatever it leaves unanswered
// (wxACC_NOT_IMPLEMENTED) the system's standard proxy for the window answers: a native box
// keeps its parent and its keyboard shortcut that way. The window owns it.
class KvWindowAccessible : public wxAccessible {
public:
    explicit KvWindowAccessible(wxWindow* window) : wxAccessible(window) {}

    // The name follows the window's own label, as it changes.
    void FollowLabel(wxAccRole role);
    void Describe(KvAccessibility::Role role, const wxString& name);
    bool IsDescribed() const { return m_described; }
    // Announced when the value told changes.
    void SetValue(double value, double maximum);
    // Announced: a new count, a new name, a newly selected part.
    void SetParts(const std::vector<KvAccessibility::Part>& parts);

    wxAccStatus GetRole(int childId, wxAccRole* role) override;
    wxAccStatus GetName(int childId, wxString* name) override;
    wxAccStatus GetState(int childId, long* state) override;
    wxAccStatus GetValue(int childId, wxString* value) override;
    wxAccStatus GetLocation(wxRect& rect, int elementId) override;
    wxAccStatus GetChildCount(int* count) override;
    wxAccStatus GetChild(int childId, wxAccessible** child) override;
    wxAccStatus HitTest(const wxPoint& pt, int* childId, wxAccessible** childObject) override;
    wxAccStatus GetFocus(int* childId, wxAccessible** child) override;
    wxAccStatus GetSelections(wxVariant* selections) override;

private:
    const KvAccessibility::Part* PartOf(int childId) const;
    int SelectedPart() const;
    wxString LabelText();
    wxRect ScreenRect(const wxRect& where);
    wxString ValueText() const;
    void Notify(int event, int childId);

    wxAccRole m_role = wxROLE_SYSTEM_CLIENT;
    wxString m_name;
    bool m_followsLabel = false;
    bool m_described = false;
    bool m_hasValue = false;
    bool m_isProgress = false;
    double m_value = 0;
    double m_maximum = 0;
    std::vector<KvAccessibility::Part> m_parts;
};

}  // namespace KvDownloader

#endif
