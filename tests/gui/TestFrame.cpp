/*
 * Puts a real window on screen for a test and waits for it to be shown before the constructor
 * returns.
 */
#include "gui/TestFrame.h"

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "ui/KvColours.h"

namespace KvTest {

TestFrame::TestFrame(const wxSize& size)
    : m_frame(new wxFrame(nullptr, wxID_ANY, "test", wxPoint(40, 40), size, wxBORDER_NONE)),
      m_panel(new wxPanel(m_frame)) {
    m_panel->SetBackgroundColour(KvDownloader::KvColours::PanelGrey());
    m_frame->Show();
    m_frame->Raise();
    ScreenGrab::WaitShown(m_frame);
}

TestFrame::~TestFrame() {
    // Destroy() only queues the deletion of a shown frame; running events lets it happen.
    m_frame->Destroy();
    PumpEvents(20);
}

}  // namespace KvTest
