/*
 * Sets up the drawing surface for controls that paint themselves and hands it to their painter
 * callback. PaintBuffered and PaintOn serve paint events: they make a graphics context on a device
 * context and, for a TextPainter, a KvControlText beside it. On GTK 3, RouteNativeDrawing connects
 * the painter to the widget's "draw" signal through Connect, OnDraw and FreePainter, and ContextOn
 * wraps the cairo context of each call. The focus helpers draw the ring and repaint when the focus
 * moves.
 */
#include "ui/KvControlPaint.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
// after graphics.h: dcgraph.h tests wxUSE_GRAPHICS_CONTEXT before including anything
#include <wx/dcgraph.h>
#include <wx/window.h>

#include "ui/KvControlText.h"

#include <memory>
#include <utility>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace KvDownloader {

namespace {

// Windows' paint buffer starts black, and the graphics context there leaves the first row
// and column of a shape at (0, 0) unpainted: start from what lies behind the control.
void ClearToParent(wxWindow* window, wxDC& dc) {
    if (window->GetParent()) {
        dc.SetBackground(wxBrush(window->GetParent()->GetBackgroundColour()));
        dc.Clear();
    }
}

}  // namespace

void KvControlPaint::DrawFocusRing(wxGraphicsContext& gc, const wxWindow* window,
                                   const wxRect& rect, const wxColour& colour, int radius) {
    const int width = window->FromDIP(2);
    gc.SetPen(wxPen(colour, width, wxPENSTYLE_SOLID));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    // A pen is centred on its path, so the path moves in by half the pen. With a pen of 2 and a
    // rect from 3 to 103, the path runs from 4 to 102 and the line covers 3 to 103, never spilling
    // outside.
    const double inset = width / 2.0;
    gc.DrawRoundedRectangle(rect.x + inset, rect.y + inset, rect.width - width, rect.height - width,
                            window->FromDIP(radius));
}

void KvControlPaint::RepaintOnFocus(wxWindow* window) {
    const auto repaint = [window](wxFocusEvent& event) {
        // Without Skip the control's own focus handling would not run.
        event.Skip();
        window->Refresh();
    };
    window->Bind(wxEVT_SET_FOCUS, repaint);
    window->Bind(wxEVT_KILL_FOCUS, repaint);
}

void KvControlPaint::PaintBuffered(wxWindow* window, const ContextPainter& painter) {
    wxAutoBufferedPaintDC dc(window);
    ClearToParent(window, dc);
    // Declared after dc so that it is destroyed first: its drawing must be finished before a
    // buffered dc copies itself to the window in its destructor.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (gc) {
        painter(*gc);
    }
}

void KvControlPaint::PaintBuffered(wxWindow* window, const TextPainter& painter) {
    wxAutoBufferedPaintDC dc(window);
    ClearToParent(window, dc);
    PaintOn(dc, painter);
}

void KvControlPaint::PaintOn(wxDC& dc, const TextPainter& painter) {
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc) {
        return;
    }
#ifdef __WXMSW__
    // The text gets the graphics context too, so that it can flush the shapes before writing on
    // the same dc.
    KvControlText text(dc, gc.get());
#else
    KvControlText text(*gc);
#endif
    painter(*gc, text);
}

#ifdef __WXGTK3__

namespace {

using CairoPainter = std::function<void(cairo_t*)>;

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    (*static_cast<CairoPainter*>(data))(cr);
    return TRUE;  // stops the widget's own drawing
}

void FreePainter(gpointer data, GClosure*) {
    delete static_cast<CairoPainter*>(data);
}

void Connect(wxWindow* window, CairoPainter painter) {
    // The signal connection owns the copied painter, and FreePainter deletes it when the
    // connection goes. With no flags the handler runs before the widget's default one, which is
    // why the TRUE from OnDraw can stop that.
    g_signal_connect_data(window->GetHandle(), "draw", G_CALLBACK(OnDraw),
                          new CairoPainter(std::move(painter)), FreePainter, GConnectFlags(0));
}

// The caller owns the returned context, which may be null.
wxGraphicsContext* ContextOn(wxWindow* window, cairo_t* cr) {
    wxGraphicsContext* gc =
        wxGraphicsRenderer::GetDefaultRenderer()->CreateContextFromNativeContext(cr);
    if (gc) {
        // Same pixel alignment as a context made on the window's paint device context.
        gc->EnableOffset(window->GetContentScaleFactor() <= 1.0);
    }
    return gc;
}

}  // namespace

void KvControlPaint::RouteNativeDrawing(wxWindow* window, ContextPainter painter) {
    Connect(window, [window, painter = std::move(painter)](cairo_t* cr) {
        std::unique_ptr<wxGraphicsContext> gc(ContextOn(window, cr));
        if (gc) {
            painter(*gc);
        }
    });
}

void KvControlPaint::RouteNativeDrawing(wxWindow* window, TextPainter painter) {
    Connect(window, [window, painter = std::move(painter)](cairo_t* cr) {
        std::unique_ptr<wxGraphicsContext> gc(ContextOn(window, cr));
        if (gc) {
            KvControlText text(*gc);
            painter(*gc, text);
        }
    });
}

void KvControlPaint::RouteNativeDrawing(wxWindow* window, DCPainter painter) {
    Connect(window, [window, painter = std::move(painter)](cairo_t* cr) {
        wxGraphicsContext* gc = ContextOn(window, cr);
        if (gc) {
            wxGCDC dc(gc);  // takes ownership of gc
            painter(dc);
        }
    });
}

#else

// The painter is dropped here, so a control also needs a paint event handler that draws the same,
// as KvButton has.
void KvControlPaint::RouteNativeDrawing(wxWindow*, ContextPainter) {}

void KvControlPaint::RouteNativeDrawing(wxWindow*, DCPainter) {}

void KvControlPaint::RouteNativeDrawing(wxWindow*, TextPainter) {}

#endif

}  // namespace KvDownloader
