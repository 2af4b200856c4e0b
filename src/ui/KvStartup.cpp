#include "ui/KvStartup.h"

#include "base/KvTimings.h"
#include "trackReport/TrackReportManager.h"
#include "ui/AgreementFrame.h"

namespace KvDownloader {

KvStartup::KvStartup() : m_paintWait(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { SendStart(); });
}

KvStartup::~KvStartup() = default;

AgreementFrame* KvStartup::ShowFirstPage() {
    auto* page = new AgreementFrame("Pilvo", AgreementFrame::Requests::kLater);
    Begin(page);
    page->Show();
    return page;
}

void KvStartup::Begin(AgreementFrame* page) {
    m_page = page;
    // The callbacks may outlive this unit only in tests that end it first.
    wxWeakRef<KvStartup> self(this);
    const auto send = [self] {
        if (self) {
            self->SendStart();
        }
    };
    page->CallAfterFirstPaint(send);
    page->CallBeforeLeaving(send);
    m_paintWait.StartOnce(KvTimings::Ms(kPaintWaitMs));
}

// Telemetry's machine queries and the server requests are not needed for the first paint, so
// they wait for it; they still go out in their order: start, screen view, then the requests.
void KvStartup::SendStart() {
    if (m_sent || !m_page) {
        return;
    }
    m_sent = true;
    m_paintWait.Stop();
    TrackReportManager* tracker = TrackReportManager::GetInstance();
    tracker->ReportAppStart("init");
    tracker->ReportScreenView();
    m_page->StartServerRequests();
}

}  // namespace KvDownloader
