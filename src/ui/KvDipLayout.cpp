/*
 * Works out display scales from a window and applies them to picture sizes and to controls placed
 * by hand. LayoutScale is the base that ArtScale and ArtSize build on.
 */
#include "ui/KvDipLayout.h"

#include <wx/window.h>

#include <cmath>

namespace KvDownloader {

namespace {
// Large enough that the ratio FromDIP gives keeps its fractions (125 %, 150 %...).
constexpr int kProbe = 1000;

int Scaled(int value, double ratio) {
    return static_cast<int>(std::lround(value * ratio));
}
}  // namespace

double KvDipLayout::LayoutScale(const wxWindow* window) {
    // At 150 %, 1000 becomes 1500 and the ratio 1.5; probing with 1 would round the fraction away.
    return window ? window->FromDIP(kProbe) / static_cast<double>(kProbe) : 1.0;
}

double KvDipLayout::ArtScale(const wxWindow* window) {
    return window ? window->GetContentScaleFactor() * LayoutScale(window) : 1.0;
}

wxSize KvDipLayout::ArtSize(const wxWindow* window, const wxSize& dipSize) {
    const double scale = ArtScale(window);
    // Rounds to the nearest pixel: 15 at scale 1.5 is 22.5 and gives 23.
    return wxSize(static_cast<int>(dipSize.x * scale + 0.5),
                  static_cast<int>(dipSize.y * scale + 0.5));
}

void KvDipLayout::RescaleUnmanaged(wxWindow* parent, double ratio) {
    if (!parent) {
        return;
    }
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel()) {
            continue;
        }
        if (!child->GetContainingSizer()) {
            const wxRect r = child->GetRect();
            child->SetSize(Scaled(r.x, ratio), Scaled(r.y, ratio), Scaled(r.width, ratio),
                           Scaled(r.height, ratio));
        }
        // Also entered for children a sizer places, as they may hold unmanaged windows themselves.
        RescaleUnmanaged(child, ratio);
    }
}

}  // namespace KvDownloader
