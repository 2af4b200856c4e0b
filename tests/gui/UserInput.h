#pragma once

#include <wx/gdicmn.h>

#include <string>

class wxWindow;

namespace KvTest {

// Real mouse input through the X server (XTest), as a user would give it. Each call returns
// once the server has taken the input and the program has been handed the events it made
// (false when either did not happen within a few seconds). What the program does later, on a
// timer or after a request, the test waits for.
class UserInput {
public:
    // Moves the pointer to a point in the window's client coordinates.
    static bool MoveTo(wxWindow* window, const wxPoint& at);
    // A left click at a point in the window's client coordinates.
    static bool Click(wxWindow* window, const wxPoint& at);
    // Left button down at a point of the window, or up wherever the pointer is.
    static bool Press(wxWindow* window, const wxPoint& at);
    static bool Release();
    // Press at a point of the window, move by offset in a few steps, release.
    static bool Drag(wxWindow* window, const wxPoint& from, const wxPoint& offset);
    // Wheel notches at a point of the window, downwards (towards the end of a text) when down
    // is true; several notches all reach the program before it handles the first.
    static bool Wheel(wxWindow* window, const wxPoint& at, bool down, int notches = 1);
    // Makes the window's top-level window the one the keyboard types into, as a window
    // manager does when it is activated; false when it did not become active.
    static bool FocusTopLevel(wxWindow* window);
    // Keys pressed together and released, in X's names joined by '+' ("shift+Tab",
    // "alt+Down", "Return", "a"); returns once the program has been handed their events.
    static bool Key(const std::string& keys);
};

}  // namespace KvTest
