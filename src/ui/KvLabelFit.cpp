#include "ui/KvLabelFit.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>

#include "base/KvBuildSettings.h"
#include "base/KvLogger.h"
#include "ui/KvStaticTextHighFont.h"

namespace KvDownloader {

namespace {

// Least room a button keeps around its label, as the setting page sizes its buttons.
constexpr int kButtonPaddingX = 6;
constexpr int kButtonPaddingY = 4;
// KvStaticTextHighFont draws its text this far down.
constexpr int kHighFontTop = 5;

wxSize TextExtent(wxWindow* window) {
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    return dc.GetMultiLineTextExtent(window->GetLabel());
}

// The room the control leaves its text, or an empty size for a window that shows no label.
wxSize Room(wxWindow* window) {
    const wxSize client = window->GetClientSize();
    if (dynamic_cast<wxButton*>(window)) {
        return wxSize(client.x - 2 * window->FromDIP(kButtonPaddingX),
                      client.y - 2 * window->FromDIP(kButtonPaddingY));
    }
    if (dynamic_cast<KvStaticTextHighFont*>(window)) {
        return wxSize(client.x, client.y - window->FromDIP(kHighFontTop));
    }
    if (dynamic_cast<wxStaticText*>(window)) {
        return client;
    }
    return wxSize();
}

void Check(wxWindow* parent, int& checked, int& clipped) {
    for (wxWindow* child : parent->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) {
            continue;
        }
        const wxSize room = Room(child);
        if (room != wxSize() && !child->GetLabel().empty()) {
            ++checked;
            const wxSize text = TextExtent(child);
            if (text.x > room.x || text.y > room.y) {
                ++clipped;
                KV_LOG_DEBUG("Label clipped: \"%s\" needs %dx%d, has %dx%d", child->GetLabel(),
                             text.x, text.y, room.x, room.y);
            }
        }
        Check(child, checked, clipped);
    }
}

}  // namespace

void KvLabelFit::LogClipped(wxWindow* page) {
    if (!KvBuildSettings::IsTestBuild() || !page) {
        return;
    }
    int checked = 0;
    int clipped = 0;
    Check(page, checked, clipped);
    KV_LOG_DEBUG("Label fit: %d labels at scale %.2f, %d clipped", checked,
                 page->FromDIP(1000) / 1000.0, clipped);
}

}  // namespace KvDownloader
