#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <functional>
#include <string>

class wxWindow;

namespace KvTest {

// Reads back what a window shows on the X display, and helpers to inspect the pixels.
class ScreenGrab {
public:
    // Waits until the window's top-level window is mapped on the display (false after a few
    // seconds without): from then on pointer input reaches it.
    static bool WaitShown(wxWindow* window);
    // Asks GTK for a frame of the window's top-level window and waits until it has passed: by
    // then GTK has handed out the pointer motion it holds back until a frame, laid the window
    // out and painted it. False when no frame came within a few seconds.
    static bool WaitForFrame(wxWindow* window);
    // The window's client area as it is on screen, after letting pending drawing finish.
    static wxImage Of(wxWindow* window);
    // Where the window's top-left corner is drawn inside its top-level window's client area,
    // in pixels from the left: right-to-left layout does not change it.
    static wxPoint OriginInTopLevel(wxWindow* window);
    // Writes a PNG into the screenshot folder for people to look at; returns its path.
    static std::string Save(const wxImage& image, const std::string& name);

    static wxColour At(const wxImage& image, int x, int y);
    // Every channel within tolerance.
    static bool Near(const wxColour& a, const wxColour& b, int tolerance = 6);
    // Smallest rectangle inside area holding every pixel that matches; empty when none does.
    static wxRect Bounds(const wxImage& image, const wxRect& area,
                         const std::function<bool(const wxColour&)>& match);
    // A colour test: closer to target than to background, channel by channel summed.
    static std::function<bool(const wxColour&)> CloserTo(const wxColour& target,
                                                         const wxColour& background);

private:
    // The window's top-left corner (its client area's, for a top-level window) inside the
    // top-level GTK window.
    static wxPoint InTopWidget(wxWindow* window);
};

}  // namespace KvTest
