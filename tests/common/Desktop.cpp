/*
 * Lets tests find, inspect and drive windows on an X display. Reading uses one Xlib connection,
 * opened by the constructor: it walks the window tree for a process's windows and fetches their
 * pixels for the paint checks. Pointer, keyboard, focus and screenshot actions run external tools
 * instead, and succeed when the tool exits with 0. The window description passed between the calls
 * is a snapshot, so its size and texts do not follow later changes.
 */
#include "common/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/ChildProcess.h"

namespace KvTest {

namespace {

const char kXdotool[] = "/usr/bin/xdotool";
constexpr int kToolTimeoutMs = 10000;

// A window may vanish between listing and reading it; that is an answer, not a fault.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

long ReadPid(Display* display, Window window) {
    // True means the atom is looked up but not created; if it does not exist, no window can carry
    // the property.
    const Atom atom = XInternAtom(display, "_NET_WM_PID", True);
    if (atom == None) {
        return -1;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 1) {
        // Xlib hands out format 32 data as an array of longs, even where a long has 64 bits, hence
        // the cast to unsigned long.
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    // Xlib may allocate a buffer even when the property is empty or of another type, so it is
    // freed whether or not a pid was read.
    if (data) {
        XFree(data);
    }
    return pid;
}

std::string ReadText(Display* display, Window window, Atom atom) {
    XTextProperty property;
    std::string text;
    if (atom != None && XGetTextProperty(display, window, &property, atom)) {
        if (property.value) {
            text.assign(reinterpret_cast<const char*>(property.value), property.nitems);
            XFree(property.value);
        }
    }
    return text;
}

std::vector<Window> Children(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        // Copied so that Xlib's array can be freed here. A window without children gives a null
        // array and so an empty list.
        list.assign(children, children + count);
        XFree(children);
    }
    return list;
}

bool RunTool(std::vector<std::string> argv) {
    // A tool that overruns the time limit is killed and yields -1, which counts as failure like
    // any non-zero status.
    return ChildProcess::Run(std::move(argv), {}, kToolTimeoutMs) == 0;
}

}  // namespace

Desktop::Desktop() {
    // Null selects the display named by the DISPLAY variable. If it cannot be opened, m_display
    // stays null and the reading methods return their empty results.
    m_display = XOpenDisplay(nullptr);
    // The handler applies to the whole process. Xlib's default one would end the test program on
    // the first request for a vanished window.
    XSetErrorHandler(&IgnoreXErrors);
}

Desktop::~Desktop() {
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

DesktopWindow Desktop::Describe(_XDisplay* display, unsigned long id) {
    XWindowAttributes attributes;
    // IsViewable requires the window and all its ancestors to be mapped, so a window inside a
    // hidden parent is left out too.
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable) {
        return DesktopWindow();
    }
    DesktopWindow window;
    window.id = id;
    window.pid = ReadPid(display, id);
    window.name = ReadText(display, id, XA_WM_NAME);
    window.role = ReadText(display, id, XInternAtom(display, "WM_WINDOW_ROLE", True));
    window.width = attributes.width;
    window.height = attributes.height;
    return window;
}

std::vector<DesktopWindow> Desktop::VisibleWindows(long pid) const {
    std::vector<DesktopWindow> found;
    if (!m_display) {
        return found;
    }
    for (Window top : Children(m_display, DefaultRootWindow(m_display))) {
        DesktopWindow window = Describe(m_display, top);
        // A negative pid means the top-level window names no process. Only its direct children are
        // then searched, one level deep.
        if (window && window.pid < 0) {
            // A window manager's frame: the program's window is inside it.
            for (Window inner : Children(m_display, top)) {
                const DesktopWindow client = Describe(m_display, inner);
                if (client.pid == pid) {
                    found.push_back(client);
                }
            }
        } else if (window.pid == pid) {
            found.push_back(window);
        }
    }
    return found;
}

DesktopWindow Desktop::WaitForWindow(long pid,
                                     const std::function<bool(const DesktopWindow&)>& match,
                                     int timeoutMs) const {
    DesktopWindow result;
    WaitFor(
        [&] {
            for (const DesktopWindow& window : VisibleWindows(pid)) {
                if (match(window)) {
                    // Keeps the first match found. If the time runs out, the caller gets the
                    // default-constructed description.
                    result = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return result;
}

bool Desktop::Click(const DesktopWindow& window, int x, int y) {
    // A synchronous move waits for the pointer to move, which it never does when an earlier
    // click left it on the same spot; so it leaves for the screen's corner first.
    return RunTool({kXdotool, "mousemove", "0", "0", "mousemove", "--sync", "--window",
                    std::to_string(window.id), std::to_string(x), std::to_string(y), "click", "1"});
}

// No window is named, so the keys go to whichever one has the focus; call Focus first.
bool Desktop::Key(const std::string& keys) {
    return RunTool({kXdotool, "key", keys});
}

bool Desktop::Focus(const DesktopWindow& window) {
    return RunTool({kXdotool, "windowfocus", "--sync", std::to_string(window.id)});
}

bool Desktop::Close(const DesktopWindow& window) const {
    if (!m_display || !window) {
        return false;
    }
    // This is the message a window manager sends when the user closes a window. The program may
    // still ask or refuse, so true means only that the message was sent.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(m_display, window.id, False, NoEventMask, &event) != 0;
    // Xlib buffers requests and nothing here waits for a reply, so without the flush the message
    // could stay in the queue.
    XFlush(m_display);
    return sent;
}

bool Desktop::Type(const std::string& text) {
    return RunTool({kXdotool, "type", "--delay", "20", text});
}

bool Desktop::Screenshot(const DesktopWindow& window, const std::string& path) {
    return RunTool({"/usr/bin/import", "-window", std::to_string(window.id), path});
}

std::vector<unsigned long> Desktop::Samples(const DesktopWindow& window) const {
    std::vector<unsigned long> samples;
    if (!m_display || !window) {
        return samples;
    }
    // The size comes from the snapshot. If the window has since shrunk, the area no longer fits,
    // the request fails and the result is empty.
    XImage* image =
        XGetImage(m_display, window.id, 0, 0, window.width, window.height, AllPlanes, ZPixmap);
    if (!image) {
        return samples;
    }
    // Every second pixel in both directions is enough and cuts the work to a quarter: 800 x 600
    // gives 400 x 300 = 120000 samples.
    for (int y = 0; y < window.height; y += 2) {
        for (int x = 0; x < window.width; x += 2) {
            // Keeps the low 24 bits, so an unused or alpha byte above them cannot affect
            // comparisons.
            samples.push_back(XGetPixel(image, x, y) & 0xffffff);
        }
    }
    XDestroyImage(image);
    return samples;
}

bool Desktop::Painted(const DesktopWindow& window) const {
    const std::vector<unsigned long> samples = Samples(window);
    // Black until painted; a page of this installer is mostly its grey panel.
    const auto lit = std::count_if(samples.begin(), samples.end(),
                                   [](unsigned long pixel) { return pixel != 0; });
    // Needs a strict majority: of 100 samples 50 lit ones fail and 51 pass. An unreadable window
    // counts as not painted.
    return !samples.empty() && static_cast<size_t>(lit) * 2 > samples.size();
}

bool Desktop::WaitUntilStill(const DesktopWindow& window, int timeoutMs) const {
    std::vector<unsigned long> last = Samples(window);
    return WaitFor(
        [&] {
            std::vector<unsigned long> now = Samples(window);
            // Two empty readings would compare equal, so they are ruled out; a vanished window
            // therefore runs into the time-out.
            const bool still = !now.empty() && now == last;
            // Each reading is compared with the one just before it, not with the first, so a
            // window that changes and then settles still passes.
            last = std::move(now);
            return still;
        },
        timeoutMs, 150);
}

long Desktop::Pixel(const DesktopWindow& window, int x, int y) const {
    if (!m_display || !window) {
        return -1;
    }
    XImage* image = XGetImage(m_display, window.id, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return -1;
    }
    // The masked colour lies between 0 and 0xffffff, so it cannot be mistaken for the -1 of a
    // failed read.
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return pixel;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline, so the condition runs at least once even with a time-out of
        // 0. The last sleep may overshoot: with a time-out of 100 and a poll of 150, it is tested
        // at about 0 and 150 ms before false is returned.
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

}  // namespace KvTest
