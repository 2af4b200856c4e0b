/*
 * Gives windows on Windows a KvWindowAccessible object and passes roles, names, values and parts
 * on to it. Describe and SetParts create the object when it is missing, while SetValue only
 * updates one that exists. DescribeLabels walks a window tree afterwards and fills in the buttons
 * and static texts that are not described yet.
 */
#include "ui/KvAccessibility.h"

#ifdef __WXMSW__

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "ui/KvWindowAccessible.h"

namespace KvDownloader {

namespace {

// The window's own object; the window owns it and deletes it with itself.
KvWindowAccessible* OwnAccessible(wxWindow* window) {
    if (!window) {
        return nullptr;
    }
    // The cast gives null both for no object and for one of another type; either way a new one is
    // set.
    if (auto* own = dynamic_cast<KvWindowAccessible*>(window->GetAccessible())) {
        return own;
    }
    auto* own = new KvWindowAccessible(window);
    window->SetAccessible(own);
    return own;
}

KvWindowAccessible* ExistingAccessible(wxWindow* window) {
    return window ? dynamic_cast<KvWindowAccessible*>(window->GetAccessible()) : nullptr;
}

}  // namespace

void KvAccessibility::Describe(wxWindow* window, Role role, const wxString& name) {
    if (KvWindowAccessible* own = OwnAccessible(window)) {
        own->Describe(role, name);
    }
}

void KvAccessibility::SetValue(wxWindow* window, double value, double maximum) {
    // A value for a window without the object is dropped, so Describe or SetParts has to come
    // first.
    if (KvWindowAccessible* own = ExistingAccessible(window)) {
        own->SetValue(value, maximum);
    }
}

void KvAccessibility::SetParts(wxWindow* window, const std::vector<Part>& parts) {
    if (KvWindowAccessible* own = OwnAccessible(window)) {
        own->SetParts(parts);
    }
}

void KvAccessibility::DescribeLabels(wxWindow* top) {
    if (!top) {
        return;
    }
    for (wxWindow* child : top->GetChildren()) {
        if (!child->IsTopLevel()) {
            DescribeLabels(child);
        }
    }
    const KvWindowAccessible* existing = ExistingAccessible(top);
    // A description given explicitly wins over the label.
    if (existing && existing->IsDescribed()) {
        return;
    }
    if (wxDynamicCast(top, wxButton)) {
        OwnAccessible(top)->FollowLabel(wxROLE_SYSTEM_PUSHBUTTON);
    } else if (wxDynamicCast(top, wxStaticText)) {
        OwnAccessible(top)->FollowLabel(wxROLE_SYSTEM_STATICTEXT);
    }
}

}  // namespace KvDownloader

#endif
