#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

class WXDLLIMPEXP_FWD_CORE wxWindow;

namespace KvDownloader {

// Pictures compiled into the program, decoded from memory by the registered image handlers.
class KvResourceImage {
public:
    // The picture at a path under resources/, or an invalid image when it is missing or does
    // not decode.
    static wxImage Image(const wxString& name);
    // The picture scaled to exactly size with high quality, or invalid as above.
    static wxImage Image(const wxString& name, const wxSize& size);
    static wxBitmap Bitmap(const wxString& name);
    // The picture for a display scale (KvDipLayout::ArtScale): above 1 its double-size
    // version ("name@2x.png") when there is one, shrunk to the scale's size below 2; else the
    // picture itself.
    static wxBitmap Bitmap(const wxString& name, double scale);
    // "images/a.png" -> "images/a@2x.png".
    static wxString DoubleSizeName(const wxString& name);
    // The picture scaled to size with bicubic quality; invalid when the picture is.
    static wxBitmap Scaled(const wxString& name, const wxSize& size);
    // The program's icon for a window: at the system's small and large icon sizes on the
    // window's display, and at 128 pixels for desktops that show windows large. Empty when the
    // picture is missing.
    static wxIconBundle WindowIcons(const wxWindow* window);
};

}  // namespace KvDownloader
