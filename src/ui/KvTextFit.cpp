/*
 * Shrinks a copy of a font point by point until one line of text, measured anew at each size, is
 * narrow enough.
 */
#include "ui/KvTextFit.h"

#include <wx/window.h>

namespace KvDownloader {

wxFont KvTextFit::Fit(const wxFont& font, const wxString& text, int maxWidth,
                      const Measure& measure) {
    wxFont fitted(font);
    // The size is tested first, so a font at the minimum or below comes back unmeasured and may
    // still be too wide.
    while (fitted.GetPointSize() > kMinPointSize && measure(fitted, text) > maxWidth) {
        fitted.SetPointSize(fitted.GetPointSize() - 1);
    }
    return fitted;
}

wxFont KvTextFit::Fit(const wxFont& font, const wxString& text, int maxWidth,
                      const wxWindow* window) {
    return Fit(font, text, maxWidth, [window](const wxFont& candidate, const wxString& line) {
        int width = 0;
        int height = 0;
        window->GetTextExtent(line, &width, &height, nullptr, nullptr, &candidate);
        return width;
    });
}

}  // namespace KvDownloader
