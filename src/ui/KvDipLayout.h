#pragma once

class wxWindow;
class wxSize;

namespace KvDownloader {

// Pages are laid out in device-independent pixels; these follow the window's display scale.
class KvDipLayout {
public:
    // Device pixels per layout pixel times layout pixels per device-independent pixel: the
    // scale at which pictures are decoded to stay as sharp as the text.
    static double ArtScale(const wxWindow* window);
    // A size in device-independent pixels as device pixels of the picture drawn at it.
    static wxSize ArtSize(const wxWindow* window, const wxSize& dipSize);
    // Layout pixels per device-independent pixel (1 where the toolkit's pixels already are).
    static double LayoutScale(const wxWindow* window);
    // Moves and resizes by ratio every window under parent that no sizer places; sizers and
    // fonts are the toolkit's to rescale.
    static void RescaleUnmanaged(wxWindow* parent, double ratio);
};

}  // namespace KvDownloader
