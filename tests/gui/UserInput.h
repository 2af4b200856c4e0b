#pragma once

#include <wx/gdicmn.h>

class wxWindow;

namespace KvTest {

// Real mouse input through the X server (XTest), as a user would give it.
class UserInput {
public:
    // A left click at a point in the window's client coordinates.
    static void Click(wxWindow* window, const wxPoint& at);
    // Press at a point of the window, move by offset in a few steps, release.
    static void Drag(wxWindow* window, const wxPoint& from, const wxPoint& offset);
};

}  // namespace KvTest
