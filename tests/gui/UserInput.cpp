#include "gui/UserInput.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"

namespace KvTest {

namespace {

// Long enough for a busy machine; the server answers a pointer query at once when idle.
constexpr int kServerMs = 5000;

// Once the server reports the new state, the events it made of the input are queued before
// its answer: running what is pending hands them to the program.
bool PointerAt(const wxPoint& screen) {
    return PumpUntil([&] { return wxGetMousePosition() == screen; }, kServerMs) &&
           PumpPending(kServerMs);
}

bool LeftDown(bool down) {
    return PumpUntil([&] { return wxGetMouseState().LeftIsDown() == down; }, kServerMs) &&
           PumpPending(kServerMs);
}

}  // namespace

bool UserInput::MoveTo(wxWindow* window, const wxPoint& at) {
    const wxPoint screen = window->ClientToScreen(at);
    wxUIActionSimulator().MouseMove(screen);
    return PointerAt(screen) && ScreenGrab::WaitForFrame(window);
}

bool UserInput::Click(wxWindow* window, const wxPoint& at) {
    return Press(window, at) && Release();
}

bool UserInput::Press(wxWindow* window, const wxPoint& at) {
    if (!MoveTo(window, at)) {
        return false;
    }
    wxUIActionSimulator().MouseDown();
    return LeftDown(true);
}

bool UserInput::Release() {
    wxUIActionSimulator().MouseUp();
    return LeftDown(false);
}

bool UserInput::Drag(wxWindow* window, const wxPoint& from, const wxPoint& offset) {
    // Screen points: the window may move under the pointer while it is dragged.
    const wxPoint start = window->ClientToScreen(from);
    if (!Press(window, from)) {
        return false;
    }
    const int steps = 5;
    wxUIActionSimulator sim;
    for (int i = 1; i <= steps; ++i) {
        const wxPoint to = start + wxPoint(offset.x * i / steps, offset.y * i / steps);
        sim.MouseMove(to);
        if (!PointerAt(to) || !ScreenGrab::WaitForFrame(window)) {
            return false;
        }
    }
    return Release();
}

bool UserInput::Wheel(wxWindow* window, const wxPoint& at, bool down, int notches) {
    if (!MoveTo(window, at)) {
        return false;
    }
    // The simulator has no wheel; X reports a notch as a click of button 4 (up) or 5 (down).
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const unsigned int button = down ? 5 : 4;
    for (int notch = 0; notch < notches; ++notch) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    // The server has made the notch's events before it answers this.
    XSync(display, False);
    return PumpPending(kServerMs);
}

}  // namespace KvTest
