#pragma once

class wxWindow;

namespace KvDownloader {

// Test builds only: logs every shown label or button under a page whose text does not fit
// the control, so tests at each display scale can see clipping without reading pixels.
class KvLabelFit {
public:
    static void LogClipped(wxWindow* page);
};

}  // namespace KvDownloader
