#pragma once

#include <wx/colour.h>

namespace KvDownloader {

// Colours every page and control shares.
namespace KvColours {
inline wxColour PanelGrey() {
    return wxColour(48, 51, 55);
}
inline wxColour AccentYellow() {
    return wxColour(255, 224, 80);
}
inline wxColour White() {
    return wxColour(255, 255, 255);
}
}  // namespace KvColours

}  // namespace KvDownloader
