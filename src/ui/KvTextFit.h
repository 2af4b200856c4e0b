#pragma once

#include <wx/font.h>
#include <wx/string.h>

#include <functional>

class wxWindow;

namespace KvDownloader {

// Large titles keep their design size when the translation fits and give up a point at a
// time when it does not, so no language loses the end of its title off the page.
class KvTextFit {
public:
    // Width of text in font, in pixels.
    using Measure = std::function<int(const wxFont&, const wxString&)>;

    static constexpr int kMinPointSize = 10;

    // font itself when text fits maxWidth, else the largest smaller size that fits, never
    // below kMinPointSize.
    static wxFont Fit(const wxFont& font, const wxString& text, int maxWidth,
                      const Measure& measure);
    static wxFont Fit(const wxFont& font, const wxString& text, int maxWidth,
                      const wxWindow* window);
};

}  // namespace KvDownloader
