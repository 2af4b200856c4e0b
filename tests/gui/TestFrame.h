#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

namespace KvTest {

// A borderless top-level window with a panel in the pages' grey, placed at a fixed spot and
// shown; destroyed with the object.
class TestFrame {
public:
    explicit TestFrame(const wxSize& size = wxSize(600, 400));
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    wxFrame* Frame() const { return m_frame; }
    wxPanel* Panel() const { return m_panel; }

private:
    wxFrame* m_frame;
    wxPanel* m_panel;
};

}  // namespace KvTest
