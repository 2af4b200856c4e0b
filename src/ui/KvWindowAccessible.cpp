/*
 * Answers the Windows accessibility queries about one window and about the parts drawn inside it,
 * which have no windows of their own. After FollowLabel the name is read live from the window's
 * label; after Describe it is the stored one. Child id 0 (wxACC_SELF) is the window and the part
 * at index i has id i + 1, in queries and notifications alike. The setters store the new state
 * before they notify, so a screen reader that asks back at once gets the new answer.
 */
#include "ui/KvWindowAccessible.h"

#ifdef __WXMSW__

#include <wx/control.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>

namespace KvDownloader {

namespace {

// A panel, and a value outside the enumeration, become a pane. With no default case, a compiler
// can warn about a role added later and not handled here.
wxAccRole AccRoleOf(KvAccessibility::Role role) {
    switch (role) {
        case KvAccessibility::Role::kPushButton:
            return wxROLE_SYSTEM_PUSHBUTTON;
        case KvAccessibility::Role::kScrollBar:
            return wxROLE_SYSTEM_SCROLLBAR;
        case KvAccessibility::Role::kList:
            return wxROLE_SYSTEM_LIST;
        case KvAccessibility::Role::kListItem:
            return wxROLE_SYSTEM_LISTITEM;
        case KvAccessibility::Role::kComboBox:
            return wxROLE_SYSTEM_COMBOBOX;
        case KvAccessibility::Role::kProgressBar:
            return wxROLE_SYSTEM_PROGRESSBAR;
        case KvAccessibility::Role::kImage:
            return wxROLE_SYSTEM_GRAPHIC;
        case KvAccessibility::Role::kLabel:
            return wxROLE_SYSTEM_STATICTEXT;
        case KvAccessibility::Role::kText:
            return wxROLE_SYSTEM_TEXT;
        case KvAccessibility::Role::kPanel:
            break;
    }
    return wxROLE_SYSTEM_PANE;
}

}  // namespace

// The stored name is left alone but no longer used: GetName reads the label until the next
// Describe.
void KvWindowAccessible::FollowLabel(wxAccRole role) {
    m_role = role;
    m_followsLabel = true;
}

void KvWindowAccessible::Describe(KvAccessibility::Role role, const wxString& name) {
    // Worked out before the fields are overwritten. The first description is silent, since nothing
    // was told before it. A later one that replaces a followed label counts as a new name even if
    // it equals the stored one, because the label was what had been read.
    const bool renamed = m_described && (m_followsLabel || name != m_name);
    m_role = AccRoleOf(role);
    m_hasValue =
        role == KvAccessibility::Role::kScrollBar || role == KvAccessibility::Role::kProgressBar;
    m_isProgress = role == KvAccessibility::Role::kProgressBar;
    m_followsLabel = false;
    m_name = name;
    m_described = true;
    if (renamed) {
        Notify(wxACC_EVENT_OBJECT_NAMECHANGE, wxACC_SELF);
    }
}

void KvWindowAccessible::SetValue(double value, double maximum) {
    // A role without a value drops the call and keeps nothing, so Describe has to come before
    // SetValue.
    if (!m_hasValue || (value == m_value && maximum == m_maximum)) {
        return;
    }
    // Changes are told by the text and not by the raw number: with a maximum of 1000, going from
    // 500 to 504 stays at 50 and is silent, while 505 rounds to 51 and is told.
    const wxString before = ValueText();
    m_value = value;
    m_maximum = maximum;
    if (ValueText() != before) {
        Notify(wxACC_EVENT_OBJECT_VALUECHANGE, wxACC_SELF);
    }
}

void KvWindowAccessible::SetParts(const std::vector<KvAccessibility::Part>& parts) {
    const std::vector<KvAccessibility::Part> before = std::move(m_parts);
    m_parts = parts;
    if (parts.size() != before.size()) {
        Notify(wxACC_EVENT_OBJECT_REORDER, wxACC_SELF);
    }
    // Compared by position over the length both lists share: going from 3 parts to 5 sends the
    // reorder and then checks the first 3. Only a gained selection is told, not a lost one.
    for (size_t i = 0; i < parts.size() && i < before.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        if (parts[i].name != before[i].name) {
            Notify(wxACC_EVENT_OBJECT_NAMECHANGE, id);
        }
        if (parts[i].selected && !before[i].selected) {
            Notify(wxACC_EVENT_OBJECT_SELECTION, id);
        }
    }
}

wxAccStatus KvWindowAccessible::GetRole(int childId, wxAccRole* role) {
    if (childId == wxACC_SELF) {
        *role = m_role;
        return wxACC_OK;
    }
    const KvAccessibility::Part* part = PartOf(childId);
    if (!part) {
        return wxACC_INVALID_ARG;
    }
    *role = AccRoleOf(part->role);
    return wxACC_OK;
}

wxAccStatus KvWindowAccessible::GetName(int childId, wxString* name) {
    if (childId == wxACC_SELF) {
        *name = m_followsLabel ? LabelText() : m_name;
        return wxACC_OK;
    }
    const KvAccessibility::Part* part = PartOf(childId);
    if (!part) {
        return wxACC_INVALID_ARG;
    }
    *name = part->name;
    return wxACC_OK;
}

wxAccStatus KvWindowAccessible::GetState(int childId, long* state) {
    // A label or a button read by its label: the system's proxy knows its states.
    if (m_followsLabel) {
        return wxACC_NOT_IMPLEMENTED;
    }
    wxWindow* window = GetWindow();
    const bool shown = window->IsShownOnScreen();
    const bool focused = wxWindow::FindFocus() == window;
    *state = shown ? 0 : wxACC_STATE_SYSTEM_INVISIBLE;
    if (childId == wxACC_SELF) {
        // A disabled window is told as unavailable and not as focusable, even if it could take the
        // focus when enabled.
        if (!window->IsEnabled()) {
            *state |= wxACC_STATE_SYSTEM_UNAVAILABLE;
        } else if (window->IsFocusable()) {
            *state |= wxACC_STATE_SYSTEM_FOCUSABLE;
        }
        if (focused) {
            *state |= wxACC_STATE_SYSTEM_FOCUSED;
        }
        auto* text = wxDynamicCast(window, wxTextCtrl);
        if (text && !text->IsEditable()) {
            *state |= wxACC_STATE_SYSTEM_READONLY;
        }
        return wxACC_OK;
    }
    const KvAccessibility::Part* part = PartOf(childId);
    if (!part) {
        return wxACC_INVALID_ARG;
    }
    // A part's rectangle is in client pixels. A part wholly outside the client area is off screen,
    // while the invisible state above speaks for the whole window.
    if (!window->GetClientRect().Intersects(part->where)) {
        *state |= wxACC_STATE_SYSTEM_OFFSCREEN;
    }
    if (part->role == KvAccessibility::Role::kListItem) {
        *state |= wxACC_STATE_SYSTEM_SELECTABLE;
        if (part->selected) {
            *state |= wxACC_STATE_SYSTEM_SELECTED;
            // A part cannot hold the keyboard focus itself, so the selected item of a focused
            // window is told as having it, in line with GetFocus.
            if (focused) {
                *state |= wxACC_STATE_SYSTEM_FOCUSED;
            }
        }
    }
    return wxACC_OK;
}

wxAccStatus KvWindowAccessible::GetValue(int childId, wxString* value) {
    if (childId != wxACC_SELF) {
        return wxACC_NOT_IMPLEMENTED;
    }
    // Asked before the text control below, so a described bar answers with its percentage.
    if (m_hasValue) {
        *value = ValueText();
        return wxACC_OK;
    }
    // A box's own object no longer answers once ours stands in front of it, and wine's
    // standard proxy gives no value: the text is told here.
    if (auto* text = wxDynamicCast(GetWindow(), wxTextCtrl)) {
        *value = text->GetValue();
        return wxACC_OK;
    }
    return wxACC_NOT_IMPLEMENTED;
}

wxAccStatus KvWindowAccessible::GetLocation(wxRect& rect, int elementId) {
    if (elementId == wxACC_SELF) {
        rect = GetWindow()->GetScreenRect();
        return wxACC_OK;
    }
    const KvAccessibility::Part* part = PartOf(elementId);
    if (!part) {
        return wxACC_INVALID_ARG;
    }
    rect = ScreenRect(part->where);
    return wxACC_OK;
}

wxAccStatus KvWindowAccessible::GetChildCount(int* count) {
    // Not implemented, rather than a count of 0, makes wx turn to the system's standard object,
    // which knows the window's real children.
    if (m_parts.empty()) {
        return wxACC_NOT_IMPLEMENTED;
    }
    *count = static_cast<int>(m_parts.size());
    return wxACC_OK;
}

wxAccStatus KvWindowAccessible::GetChild(int childId, wxAccessible** child) {
    if (childId == wxACC_SELF) {
        *child = this;
        return wxACC_OK;
    }
    if (m_parts.empty()) {
        return wxACC_NOT_IMPLEMENTED;
    }
    if (!PartOf(childId)) {
        return wxACC_INVALID_ARG;
    }
    // A simple element: its parent answers for it.
    *child = nullptr;
    return wxACC_OK;
}

wxAccStatus KvWindowAccessible::HitTest(const wxPoint& pt, int* childId,
                                        wxAccessible** childObject) {
    if (m_parts.empty()) {
        return wxACC_NOT_IMPLEMENTED;
    }
    *childId = wxACC_SELF;
    *childObject = nullptr;
    // Where parts overlap, the first in the list wins.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (ScreenRect(m_parts[i].where).Contains(pt)) {
            *childId = static_cast<int>(i) + 1;
            return wxACC_OK;
        }
    }
    // Inside the window but on no part, the window itself is the answer; outside it the object
    // stays null and the id stays wxACC_SELF.
    if (GetWindow()->GetScreenRect().Contains(pt)) {
        *childObject = this;
    }
    return wxACC_OK;
}

wxAccStatus KvWindowAccessible::GetFocus(int* childId, wxAccessible** child) {
    *childId = wxACC_SELF;
    *child = nullptr;
    if (wxWindow::FindFocus() != GetWindow()) {
        return wxACC_OK;
    }
    // The answer takes one of two forms: a selected part is given by its id with a null object,
    // the window itself by its object with the id left at wxACC_SELF.
    const int selected = SelectedPart();
    if (selected > 0) {
        *childId = selected;
    } else {
        *child = this;
    }
    return wxACC_OK;
}

wxAccStatus KvWindowAccessible::GetSelections(wxVariant* selections) {
    const int selected = SelectedPart();
    // The answer holds a single id, so if several parts are selected only the first is told.
    if (selected <= 0) {
        return wxACC_NOT_IMPLEMENTED;
    }
    *selections = static_cast<long>(selected);
    return wxACC_OK;
}

const KvAccessibility::Part* KvWindowAccessible::PartOf(int childId) const {
    // With 3 parts, id 3 is index 2, while 0 and 4 give null. The pointer returned points into
    // m_parts and holds only until the next SetParts.
    if (childId < 1 || childId > static_cast<int>(m_parts.size())) {
        return nullptr;
    }
    return &m_parts[childId - 1];
}

int KvWindowAccessible::SelectedPart() const {
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].selected) {
            return static_cast<int>(i) + 1;
        }
    }
    // Free to mean that no part is selected, because part ids start at 1.
    return 0;
}

// As shown: without the ampersands that mark a mnemonic.
wxString KvWindowAccessible::LabelText() {
    auto* control = wxDynamicCast(GetWindow(), wxControl);
    // A window that is not a wxControl has no GetLabelText, so its label is given as it stands.
    return control ? control->GetLabelText() : GetWindow()->GetLabel();
}

// Both corners through the window: a window laid out right to left mirrors its client pixels
// on the screen.
wxRect KvWindowAccessible::ScreenRect(const wxRect& where) {
    wxWindow* window = GetWindow();
    const wxPoint a = window->ClientToScreen(where.GetTopLeft());
    // The far corner is x + width, because GetBottomRight names the last pixel inside and would
    // make the result one pixel short. Mirrored, the two corners may come out as 190 and 140; the
    // smaller becomes the left edge and the distance, 50, the width.
    const wxPoint b =
        window->ClientToScreen(wxPoint(where.x + where.width, where.y + where.height));
    return wxRect(wxPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                  wxSize(std::abs(b.x - a.x), std::abs(b.y - a.y)));
}

// A progress bar as the system's own tells it, a percentage with its sign; a scroll bar's
// position as a number from 0 to 100.
wxString KvWindowAccessible::ValueText() const {
    // A maximum of 0 or less gives 0 instead of a division by zero; 1 of 3 gives 33.
    const int percent =
        m_maximum > 0 ? static_cast<int>(std::lround(100.0 * m_value / m_maximum)) : 0;
    return m_isProgress ? wxString::Format("%d%%", percent) : wxString::Format("%d", percent);
}

void KvWindowAccessible::Notify(int event, int childId) {
    wxWindow* window = GetWindow();
    // Without a native window there is nothing to send the event for; the state is already stored
    // and answers later queries.
    if (window && window->GetHWND()) {
        NotifyEvent(event, window, wxOBJID_CLIENT, childId);
    }
}

}  // namespace KvDownloader

#endif
