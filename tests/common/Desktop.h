#pragma once

#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace KvTest {

// A top-level window as a user sees it on the display.
struct DesktopWindow {
    unsigned long id = 0;  // 0: none
    long pid = -1;         // _NET_WM_PID
    std::string name;      // WM_NAME
    std::string role;      // WM_WINDOW_ROLE ("GtkFileChooserDialog" for the folder dialog)
    int width = 0;
    int height = 0;
    explicit operator bool() const { return id != 0; }
};

// The program's windows, seen and driven from outside as a user would: what is shown is read
// from the display named by DISPLAY, and mouse and keyboard go through xdotool, so the events
// reach the program the way real input does.
class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Ok() const { return m_display != nullptr; }
    _XDisplay* Handle() const { return m_display; }

    // Mapped top-level windows of the process (direct children of the root, or the children
    // of a window manager's frames).
    std::vector<DesktopWindow> VisibleWindows(long pid) const;
    // The first visible window of pid for which match holds, waiting up to timeoutMs;
    // an empty one on time-out.
    DesktopWindow WaitForWindow(long pid, const std::function<bool(const DesktopWindow&)>& match,
                                int timeoutMs) const;
    // What the display says about one window; an empty one unless it is viewable.
    static DesktopWindow Describe(_XDisplay* display, unsigned long id);

    // A left click at (x, y) of the window's client area.
    static bool Click(const DesktopWindow& window, int x, int y);
    // Keys for the focused window, in xdotool's names ("ctrl+l", "Return").
    static bool Key(const std::string& keys);
    // Gives the window the keyboard, as a window manager does when it activates a window.
    static bool Focus(const DesktopWindow& window);
    // Asks the window to close, as a window manager does for its close box or Alt+F4
    // (WM_DELETE_WINDOW).
    bool Close(const DesktopWindow& window) const;
    static bool Type(const std::string& text);
    static bool Screenshot(const DesktopWindow& window, const std::string& path);
    // Whether the window shows something: a window is black from when it maps until its
    // program first paints it, and no client may be drawn that fast.
    bool Painted(const DesktopWindow& window) const;
    // Waits until the window shows the same picture at two looks a short while apart (false
    // after timeoutMs): a dialog settling after input shows nothing else to wait for.
    bool WaitUntilStill(const DesktopWindow& window, int timeoutMs) const;
    // The colour shown at (x, y) of the window's client area as 0xRRGGBB; -1 when unreadable.
    long Pixel(const DesktopWindow& window, int x, int y) const;

private:
    // Every other pixel of every other row, as 0xRRGGBB; empty when unreadable.
    std::vector<unsigned long> Samples(const DesktopWindow& window) const;

    _XDisplay* m_display = nullptr;
};

// Polls until done() holds (true) or timeoutMs has passed (false).
bool WaitFor(const std::function<bool()>& done, int timeoutMs, int pollMs = 50);

}  // namespace KvTest
