#include "gui/UserInput.h"

#include <wx/uiaction.h>
#include <wx/window.h>

#include "common/TestMain.h"

namespace KvTest {

void UserInput::Click(wxWindow* window, const wxPoint& at) {
    PumpEvents(50);
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(at));
    PumpEvents(50);
    sim.MouseClick();
    PumpEvents(200);
}

void UserInput::Drag(wxWindow* window, const wxPoint& from, const wxPoint& offset) {
    PumpEvents(50);
    wxUIActionSimulator sim;
    const wxPoint start = window->ClientToScreen(from);
    sim.MouseMove(start);
    PumpEvents(50);
    sim.MouseDown();
    PumpEvents(50);
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        sim.MouseMove(start + wxPoint(offset.x * i / steps, offset.y * i / steps));
        PumpEvents(40);
    }
    sim.MouseUp();
    PumpEvents(200);
}

}  // namespace KvTest
