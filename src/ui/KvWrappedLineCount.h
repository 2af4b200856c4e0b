#pragma once

#include <future>

class wxTextCtrl;

namespace KvDownloader {

// The display line count of a multi-line text control, worked out ahead. On GTK, counting in
// the view's own layout shapes the whole text on the GUI thread just before the page can be
// shown; here a copy of the text, font and rendering settings is laid out the same way on a
// worker thread while the page is still being built. Elsewhere the control counts cheaply
// itself, once it has its size, when the result is asked for.
class KvWrappedLineCount {
public:
    // Call on the GUI thread once text holds its text and font and has its final width. The
    // result is at least 1.
    static std::future<int> Start(wxTextCtrl* text);
};

}  // namespace KvDownloader
