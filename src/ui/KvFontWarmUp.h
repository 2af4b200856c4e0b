#pragma once

#include <wx/font.h>
#include <wx/string.h>

#include <functional>
#include <vector>

namespace KvDownloader {

// The first page's fonts, loaded ahead. GTK loads a font on the GUI thread the first time a
// text is laid out in it: fontconfig's matching, the font files, the shaper's tables. That is
// a good part of building the first page. Here a worker loads the page's fonts into a font map
// of its own while the toolkit makes the window, and the GUI thread makes that map its default
// just before the page's first text. A map not ready by then is dropped and the GUI thread
// loads its fonts itself, as it would without this. Elsewhere nothing is done.
class KvFontWarmUp {
public:
    // A font of the page and a text drawn in it; the text's scripts decide which fallback
    // fonts are loaded with it.
    struct Font {
        // 0: the toolkit's default font. Otherwise the default family at this size.
        int pointSize = 0;
        wxFontWeight weight = wxFONTWEIGHT_NORMAL;
        wxString sample;
    };

    // GUI thread, before the worker starts: reads the display's font settings, with which
    // GTK will lay the page's text out.
    static void Prepare();

    // Worker thread, once after Prepare: loads the fonts fonts() lists.
    static void Load(const std::function<std::vector<Font>()>& fonts);

    // GUI thread, before the page's first text: true when the loaded fonts became the
    // thread's default.
    static bool Adopt();
};

}  // namespace KvDownloader
