#pragma once

#include <functional>

class wxDC;
class wxGraphicsContext;
class wxWindow;

namespace KvDownloader {

// Shared plumbing of the controls that draw every pixel themselves.
class KvControlPaint {
public:
    using ContextPainter = std::function<void(wxGraphicsContext&)>;
    using DCPainter = std::function<void(wxDC&)>;

    // For a paint event: a graphics context on a buffered paint device context; nothing is
    // drawn when the context cannot be made.
    static void PaintBuffered(wxWindow* window, const ContextPainter& painter);

    // The GTK port sends no paint events to native controls (buttons, text boxes, scroll
    // bars, labels): the widget draws itself. These replace the widget's own drawing with the
    // painter. On other ports the paint event reaches the control and they do nothing.
    static void RouteNativeDrawing(wxWindow* window, ContextPainter painter);
    static void RouteNativeDrawing(wxWindow* window, DCPainter painter);
};

}  // namespace KvDownloader
