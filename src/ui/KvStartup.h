#pragma once

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>

namespace KvDownloader {

class AgreementFrame;

// The program's start, in one place: it shows the first page, and sends what the start sends
// (app start, the first screen view, then the three server requests) once that page has been
// painted. A page that is never painted (started minimised, hidden at once) must not hold them
// back for ever, so they also go out a short while after the page is made, or at the latest
// when "I Agree" leaves it, whichever comes first.
class KvStartup : public wxEvtHandler {
public:
    KvStartup();
    ~KvStartup() override;

    // The page is owned by the toolkit, like every top-level window.
    AgreementFrame* ShowFirstPage();
    // Sends the start for page when it is first painted, left, or after kPaintWaitMs, whether
    // it is shown or not.
    void Begin(AgreementFrame* page);

    // How long the start waits for the first paint before it sends anyway; production ms.
    static constexpr int kPaintWaitMs = 500;

private:
    void SendStart();

    wxWeakRef<AgreementFrame> m_page;
    wxTimer m_paintWait;
    bool m_sent = false;
};

}  // namespace KvDownloader
