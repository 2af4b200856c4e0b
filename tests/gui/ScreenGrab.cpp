/*
 * Draws a window into memory through GTK and offers simple tests on the resulting pixels. Of first
 * waits for a frame so that the layout is settled, has the whole top-level widget draw itself into
 * a cairo surface, then copies out the part that belongs to the window asked for. InTopWidget
 * supplies the offset of that part. The colour helpers work on the finished image and need no
 * display; CloserTo builds a test that can be handed to Bounds.
 */
#include "gui/ScreenGrab.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/TestEnv.h"
#include "common/TestMain.h"

namespace KvTest {

namespace {
// Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
int Distance(const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) +
           std::abs(a.Blue() - b.Blue());
}
}  // namespace

bool ScreenGrab::WaitShown(wxWindow* window) {
    GtkWidget* top = wxGetTopLevelParent(window)->GetHandle();
    return PumpUntil(
        [top] {
            // The GDK window is null until the widget is realized, so it is tested before its
            // state is read.
            GdkWindow* shown = gtk_widget_get_window(top);
            return shown && gtk_widget_get_mapped(top) &&
                   (gdk_window_get_state(shown) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
        },
        5000);
}

bool ScreenGrab::WaitForFrame(wxWindow* window) {
    GtkWidget* widget = window->GetHandle();
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    // A widget that is not realized has no frame clock, and waiting would be pointless.
    if (!clock) {
        return false;
    }
    // Read before the redraw is queued, so the frame it causes counts as a new one. Without that
    // request an idle window might produce no frame at all.
    const gint64 before = gdk_frame_clock_get_frame_counter(clock);
    gtk_widget_queue_draw(widget);
    return PumpUntil([clock, before] { return gdk_frame_clock_get_frame_counter(clock) > before; },
                     5000);
}

wxImage ScreenGrab::Of(wxWindow* window) {
    // Sizes, positions and directions reach GTK's widgets in the layout phase of its next
    // frame.
    WaitForFrame(window);
    // Draw the whole top-level window into memory, as GTK would draw it on screen: reading the
    // display instead would pick up whatever other window overlaps ours.
    GtkWidget* top = wxGetTopLevelParent(window)->GetHandle();
    const int width = gtk_widget_get_allocated_width(top);
    const int height = gtk_widget_get_allocated_height(top);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(top, cr);
    cairo_destroy(cr);
    // Cairo wants pending drawing flushed before the surface's memory is read directly.
    cairo_surface_flush(surface);

    const wxPoint origin = InTopWidget(window);
    const int x = origin.x;
    const int y = origin.y;
    const wxSize size = window->GetClientSize();
    // The image starts out black, and pixels that fall outside the top-level widget stay so.
    wxImage image(size.x, size.y);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < size.y; ++row) {
        for (int col = 0; col < size.x; ++col) {
            if (x + col < 0 || y + row < 0 || x + col >= width || y + row >= height) {
                continue;
            }
            // RGB24 is one native-endian 32-bit word per pixel: 0x00RRGGBB.
            std::uint32_t pixel;
            // A row takes stride bytes, which may be more than width * 4. With the origin at (0,
            // 0), row 2 and column 3 start at byte 2 * stride + 12. Copying with memcpy avoids
            // reading the bytes through a pointer of another type.
            std::memcpy(&pixel, data + (y + row) * stride + (x + col) * 4, sizeof pixel);
            image.SetRGB(col, row, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
        }
    }
    // The data pointer belongs to the surface, so this comes after the last read.
    cairo_surface_destroy(surface);
    return image;
}

wxPoint ScreenGrab::OriginInTopLevel(wxWindow* window) {
    // Both points are measured in the GTK window, so a border around the client area cancels out:
    // (310, 86) less (10, 30) gives (300, 56).
    return InTopWidget(window) - InTopWidget(wxGetTopLevelParent(window));
}

wxPoint ScreenGrab::InTopWidget(wxWindow* window) {
    wxWindow* top = wxGetTopLevelParent(window);
    if (window == top) {
        // A top-level window's client area may sit inside a border of the GTK window.
        int topX = 0;
        int topY = 0;
        int clientX = 0;
        int clientY = 0;
        // Both origins are screen positions; their difference is the client area's offset. Both
        // GDK windows must exist by now.
        gdk_window_get_origin(gtk_widget_get_window(top->GetHandle()), &topX, &topY);
        gdk_window_get_origin(top->GTKGetDrawingWindow(), &clientX, &clientY);
        return wxPoint(clientX - topX, clientY - topY);
    }
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(window->GetHandle(), top->GetHandle(), 0, 0, &x, &y);
    return wxPoint(x, y);
}

std::string ScreenGrab::Save(const wxImage& image, const std::string& name) {
    const std::string path = TestEnv::ScreenshotDir() + "/" + name + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

wxColour ScreenGrab::At(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool ScreenGrab::Near(const wxColour& a, const wxColour& b, int tolerance) {
    // Channels are judged one by one: with tolerance 6, a difference of 6 in all three passes,
    // while 7 in a single one fails.
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

wxRect ScreenGrab::Bounds(const wxImage& image, const wxRect& area,
                          const std::function<bool(const wxColour&)>& match) {
    wxRect found;
    // GetBottom and GetRight are the last row and column inside the area, hence the <=. The area
    // must lie within the image.
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
            if (!match(At(image, x, y))) {
                continue;
            }
            // The first match starts the rectangle and later ones stretch it: matches at (3, 4)
            // and (7, 5) give x 3, y 4, width 5, height 2.
            found = found.IsEmpty() ? wxRect(x, y, 1, 1) : found.Union(wxRect(x, y, 1, 1));
        }
    }
    return found;
}

std::function<bool(const wxColour&)> ScreenGrab::CloserTo(const wxColour& target,
                                                          const wxColour& background) {
    // The colours are captured by value, so the function may outlive the arguments. A colour
    // equally far from both counts as background.
    return [target, background](const wxColour& c) {
        return Distance(c, target) < Distance(c, background);
    };
}

}  // namespace KvTest
