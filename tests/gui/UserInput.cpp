#include "gui/UserInput.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <sstream>
#include <vector>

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

// X's key symbol for a name, with the usual short names of the modifiers.
KeySym Symbol(const std::string& name) {
    if (name == "shift") {
        return XK_Shift_L;
    }
    if (name == "ctrl") {
        return XK_Control_L;
    }
    if (name == "alt") {
        return XK_Alt_L;
    }
    return XStringToKeysym(name.c_str());
}

}  // namespace

bool UserInput::FocusTopLevel(wxWindow* window) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    if (!top || !ScreenGrab::WaitShown(top)) {
        return false;
    }
    if (top->IsActive()) {
        return true;
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    GdkWindow* gdkWindow = gtk_widget_get_window(top->GetHandle());
    XSetInputFocus(display, GDK_WINDOW_XID(gdkWindow), RevertToParent, CurrentTime);
    XSync(display, False);
    return PumpUntil([&] { return top->IsActive(); }, kServerMs);
}

bool UserInput::Key(const std::string& keys) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    std::vector<KeyCode> codes;
    std::istringstream parts(keys);
    std::string name;
    while (std::getline(parts, name, '+')) {
        const KeyCode code = XKeysymToKeycode(display, Symbol(name));
        if (code == 0) {
            return false;
        }
        codes.push_back(code);
    }
    for (KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    }
    // The server has made the keys' events before it answers this.
    XSync(display, False);
    return PumpPending(kServerMs);
}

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
