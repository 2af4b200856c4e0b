#pragma once

#include <functional>

class wxColour;
class wxDC;
class wxGraphicsContext;
class wxRect;
class wxWindow;

namespace KvDownloader {

class KvControlText;

// Shared plumbing of the controls that draw every pixel themselves.
class KvControlPaint {
public:
    using ContextPainter = std::function<void(wxGraphicsContext&)>;
    using DCPainter = std::function<void(wxDC&)>;
    // Shapes on the graphics context, text through KvControlText.
    using TextPainter = std::function<void(wxGraphicsContext&, KvControlText&)>;

    // For a paint event: a graphics context on a buffered paint device context; nothing is
    // drawn when the context cannot be made.
    static void PaintBuffered(wxWindow* window, const ContextPainter& painter);
    static void PaintBuffered(wxWindow* window, const TextPainter& painter);
    // A graphics context on dc, and the text where this port draws it right: on Windows the
    // device context beneath, elsewhere the graphics context.
    static void PaintOn(wxDC& dc, const TextPainter& painter);

    // The GTK port sends no paint events to native controls (buttons, text boxes, scroll
    // bars, labels): the widget draws itself. These replace the widget's own drawing with the
    // painter. On other ports the paint event reaches the control and they do nothing.
    static void RouteNativeDrawing(wxWindow* window, ContextPainter painter);
    static void RouteNativeDrawing(wxWindow* window, DCPainter painter);
    static void RouteNativeDrawing(wxWindow* window, TextPainter painter);

    // The keyboard focus ring: a two-pixel line just inside rect, of the window's scale.
    static void DrawFocusRing(wxGraphicsContext& gc, const wxWindow* window, const wxRect& rect,
                              const wxColour& colour, int radius);
    // Repaints the window whenever it gains or loses the focus, so its ring follows.
    static void RepaintOnFocus(wxWindow* window);
};

}  // namespace KvDownloader
