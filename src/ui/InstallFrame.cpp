/*
 * Runs the download and the install behind a borderless page with a slide show on top and a status
 * row below. The constructor builds the controls and starts the download; its success event starts
 * the install, and the install's success event requests the program's exit. Failures of both
 * stages meet in ShowFailure, while the close icon, Escape and a window close meet in ConfirmQuit.
 * An overlay panel above the carousel paints the close icon, logo, dots and caption and does its
 * own hit testing. The progress bar's value doubles as the record of how far the work has come.
 */
#include "ui/InstallFrame.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/icon.h>
#include <wx/math.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>
#include <string>

#include "KvResources.h"
#include "base/KvAppExit.h"
#include "base/KvBrowser.h"
#include "base/KvCommon.h"
#include "base/KvLangManager.h"
#include "base/KvLogger.h"
#include "download/Downloader.h"
#include "download/DownloaderManager.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "installmanager/InstallManager.h"
#include "installmanager/Installer.h"
#include "trackReport/TrackReportManager.h"
#include "ui/InstallProgress.h"
#include "ui/InstallSteps.h"
#include "ui/KvAccessibility.h"
#include "ui/KvColours.h"
#include "ui/KvControlText.h"
#include "ui/KvDipLayout.h"
#include "ui/KvImageCarousel.h"
#include "ui/KvLabelFit.h"
#include "ui/KvPage.h"
#include "ui/KvPassivePanel.h"
#include "ui/KvProgressBar.h"
#include "ui/KvResourceImage.h"
#include "ui/KvTextFit.h"
#include "ui/PageDialogs.h"
#include "ui/RtlText.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace KvDownloader {

namespace {

// Positions and sizes here are device-independent pixels and go through FromDIP, DipRect or the
// art scale before they reach the screen; kSlideMs is in milliseconds.
constexpr int kPageWidth = KvPage::kWidth;
constexpr int kPageHeight = KvPage::kHeight;
constexpr int kSlideHeight = 465;
// Headline lines stay this far inside the page: the page width less 24 pixels a side.
constexpr int kHeadlineWidth = kPageWidth - 2 * 24;
constexpr int kSlideMs = 3000;
constexpr int kDotSize = 8;
constexpr int kDotTop = 445;
constexpr int kCloseTop = 16;
constexpr int kCloseSize = 24;
// Zero-based, so it is the ninth slide and equals the number of entries in kCaptionKeys. Adding or
// removing a caption moves the headline slide too.
constexpr int kHeadlineSlide = 8;

// The eight feature names under slides 1-8; slide 9 carries a headline instead.
const char* const kCaptionKeys[] = {
    "Layers and Masks", "AI Background Removal", "Portrait Retouching", "Filters and Effects",
    "Color Correction", "RAW Photo Editing",     "Batch Processing",    "Collage Templates",
};

// White at alpha 178 of 255, about 70 per cent opaque.
wxColour StatusColour() {
    return wxColour(255, 255, 255, 178);
}

}  // namespace

// wxID_ANY accepts the progress and result events whatever id their sender gave them.
wxBEGIN_EVENT_TABLE(InstallFrame, wxFrame)
    EVT_PAINT(InstallFrame::OnPaint)
    EVT_COMMAND(wxID_ANY, EVT_DOWNLOAD_PROGRESS, InstallFrame::OnDownloadProcess)
    EVT_COMMAND(wxID_ANY, EVT_DOWNLOAD_SUCCESS, InstallFrame::OnDownloadSuccess)
    EVT_COMMAND(wxID_ANY, EVT_DOWNLOAD_FAIL, InstallFrame::OnDownloadFail)
    EVT_COMMAND(wxID_ANY, EVT_INSTALL_PROGRESS, InstallFrame::OnInstallProcess)
    EVT_COMMAND(wxID_ANY, EVT_INSTALL_SUCCESS, InstallFrame::OnInstallSuccess)
    EVT_COMMAND(wxID_ANY, EVT_INSTALL_FAIL, InstallFrame::OnInstallFail)
    EVT_MOUSE_CAPTURE_LOST(InstallFrame::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

InstallFrame::InstallFrame(const wxString& title, bool passive)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(kPageWidth, kPageHeight),
              wxDEFAULT_FRAME_STYLE, "frame"),
      m_bPassive(passive) {
    BuildLayout();
    KvAccessibility::DescribeLabels(this);
    Bind(wxEVT_DPI_CHANGED, &InstallFrame::OnDpiChanged, this);
    // Must follow BuildLayout: the progress handlers and ConfirmQuit use the status text and the
    // progress bar without a null check.
    BeginDownload();
    Bind(wxEVT_CLOSE_WINDOW, &InstallFrame::OnCloseWindow, this);
    // The page has no keyboard stops; Escape means its close icon.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
            OnCloseIconClicked();
            return;
        }
        // A char hook that does not skip swallows the key, so everything but a plain Escape is
        // passed on.
        event.Skip();
    });
    TrackReportManager* tracker = TrackReportManager::GetInstance();
    tracker->SetCurrentScreen(kPageInstall);
    tracker->ReportScreenView();
}

InstallFrame::~InstallFrame() {
    // The carousel holds a callback that captures this frame, and the base class destroys child
    // windows only after this destructor. Stop is therefore called while the frame's members still
    // exist.
    if (m_pCarousel) {
        m_pCarousel->Stop();
    }
}

void InstallFrame::BuildLayout() {
    // Without a border there is no title bar to grab; the overlay's mouse handlers move the window
    // instead.
    SetWindowStyle(wxBORDER_NONE);
#ifdef __WXGTK__
    // A new style alone leaves the window manager's decorations on a GTK window.
    gtk_window_set_decorated(GTK_WINDOW(GetHandle()), FALSE);
#endif
    SetDoubleBuffered(true);
    SetSize(FromDIP(wxSize(kPageWidth, kPageHeight)));
    // Kept as the base for the next DPI change, where OnDpiChanged needs the ratio of the new
    // scale to this one.
    m_layoutScale = KvDipLayout::LayoutScale(this);
    m_pMainPanel =
        new wxPanel(this, wxID_ANY, wxPoint(0, 0), FromDIP(wxSize(kPageWidth, kPageHeight)),
                    wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    m_pMainPanel->SetBackgroundColour(KvColours::PanelGrey());
    // Has to be known before the slides, the dots and the status row are made, since each of them
    // takes its mirrored form from this flag.
    m_bRtl = IsArabicLanguage(ConfigManager::GetInstance()->GetLanguageCode());

    m_pCarousel = new KvImageCarousel(m_pMainPanel, wxID_ANY, wxPoint(0, 0),
                                      FromDIP(wxSize(kPageWidth, kSlideHeight)));
    AddSlides();
    for (const char* key : kCaptionKeys) {
        m_vecCaptions.push_back(Tr(key));
    }
    // The empty entry stands for the headline slide. It brings the list to nine, and both the
    // number of dots and the range check on the slide index come from the list's size.
    m_vecCaptions.push_back(wxString());
    m_pCarousel->SetOnImageChanged([this](int index) { SetCurrentSlide(index); });

    m_pOverlayPanel =
        new KvPassivePanel(m_pMainPanel, wxPoint(0, 0), FromDIP(wxSize(kPageWidth, kSlideHeight)),
                           wxTRANSPARENT_WINDOW);
    m_pOverlayPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pOverlayPanel->Bind(wxEVT_PAINT, &InstallFrame::OnOverlayPaint, this);
    m_pOverlayPanel->Bind(wxEVT_ERASE_BACKGROUND, &InstallFrame::OnOverlayErase, this);
    m_pOverlayPanel->Bind(wxEVT_LEFT_DOWN, &InstallFrame::OnOverlayLeftDown, this);
    m_pOverlayPanel->Bind(wxEVT_LEFT_UP, &InstallFrame::OnOverlayLeftUp, this);
    m_pOverlayPanel->Bind(wxEVT_MOTION, &InstallFrame::OnOverlayMotion, this);
    // The overlay is what holds the capture during a drag, and the toolkit tells only the
    // holder when a box or another program takes it away.
    m_pOverlayPanel->Bind(wxEVT_MOUSE_CAPTURE_LOST, &InstallFrame::OnMouseCaptureLost, this);

    for (int i = 0; i < static_cast<int>(m_vecCaptions.size()); ++i) {
        m_vecDotX.push_back(InstallProgress::SlideDotX(i, m_bRtl));
    }
    // Needs the overlay, whose scale decides the bitmap sizes. DescribeSlide below also needs the
    // carousel and the captions, so these calls stay after all of them.
    InitCachedBitmaps();
    m_pOverlayPanel->Raise();
    DescribeSlide();

    CreateStatusRow();
    // What the first sight of the page does without waits after it, each in a turn of its own.
    m_pMainPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        // Skipping lets the panel's normal painting go on. The flag below makes the queued work
        // happen on the first paint only, however often the panel is painted later.
        event.Skip();
        if (!m_bLabelsChecked) {
            m_bLabelsChecked = true;
            CallAfter([this] { KvLabelFit::LogClipped(this); });
            CallAfter([this] { SetIcons(KvResourceImage::WindowIcons(this)); });
            CallAfter([this] { AddRemainingSlides(); });
        }
    });
    Centre(wxBOTH);
}

// The slides are chosen now and added once the page is up, then the show starts.
void InstallFrame::AddSlides() {
    const std::string code = ConfigManager::GetInstance()->GetLanguageCode();
    for (const std::string& name : InstallProgress::SlideResources(code, m_bRtl)) {
        m_pendingSlides.push_back(name);
    }
}

// One slide a turn of the event loop: each one's log line waits for the disk.
void InstallFrame::AddRemainingSlides() {
    // An empty queue ends the chain of turns. With nine names queued, nine turns add a picture and
    // the tenth starts the show.
    if (m_pendingSlides.empty()) {
        m_pCarousel->PlayFirst();
        return;
    }
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    FindResource(m_pendingSlides.front().c_str(), &data, &size);
    // Removed only after the lookup, because the pointer from c_str() belongs to the string at the
    // front of the queue.
    m_pendingSlides.pop_front();
    m_pCarousel->AddImage(data, size, kSlideMs);
    // Queued on this frame rather than called directly, so paint, mouse and progress events get
    // their turn between two slides. Calls still pending when the frame is destroyed are dropped
    // with it.
    CallAfter([this] { AddRemainingSlides(); });
}

void InstallFrame::CreateStatusRow() {
    const long leading = m_bRtl ? wxALIGN_RIGHT : wxALIGN_LEFT;
    const long trailing = m_bRtl ? wxALIGN_LEFT : wxALIGN_RIGHT;
    // The texts line up with the bar, which spans 48 to 48 + 730 = 778: left to right the status
    // starts at 48, right to left it ends at 548 + 230 = 778. The fixed size without auto-resize
    // keeps that alignment when a label grows or shrinks.
    m_pStatusText =
        new wxStaticText(m_pMainPanel, wxID_ANY,
                         InstallProgress::FormatStageLabel(Tr("Downloading") + "...", 0, m_bRtl),
                         FromDIP(wxPoint(m_bRtl ? 548 : 48, 505)), FromDIP(wxSize(230, 25)),
                         leading | wxST_NO_AUTORESIZE, "staticText");
    m_pStatusText->SetForegroundColour(StatusColour());
    m_pSpeedText =
        new wxStaticText(m_pMainPanel, wxID_ANY, "0 KB/s", FromDIP(wxPoint(m_bRtl ? 50 : 576, 505)),
                         FromDIP(wxSize(200, 25)), trailing | wxST_NO_AUTORESIZE, "staticText");
    m_pSpeedText->SetForegroundColour(StatusColour());
    m_pProgressBar = new KvProgressBar(m_pMainPanel, wxID_ANY, 100, FromDIP(wxPoint(48, 534)),
                                       FromDIP(wxSize(730, 10)));
    m_pProgressBar->SetReversed(m_bRtl);
    m_pProgressBar->Describe(Tr("Downloading"));
}

void InstallFrame::InitCachedBitmaps() {
    const double scale = KvDipLayout::ArtScale(m_pOverlayPanel);
    const int closeSize = static_cast<int>(kCloseSize * scale + 0.5);
    const int slideSize = static_cast<int>(kDotSize * scale + 0.5);
    m_bmpClose = KvResourceImage::Scaled("images/close.png", wxSize(closeSize, closeSize));
    // Adding 0.5 before the cast rounds to the nearest pixel: at scale 1.25 the logo's height of
    // 31 becomes 38.75 and then 39, where a bare cast would give 38.
    m_bmpLogo = KvResourceImage::Scaled(
        "images/logo.png",
        wxSize(static_cast<int>(108 * scale + 0.5), static_cast<int>(31 * scale + 0.5)));
    KV_LOG_DEBUG(
        "InstallFrame::InitCachedBitmaps: Bitmaps cached (DPI=%.2f, closeSize=%d, slideSize=%d)",
        scale, closeSize, slideSize);
}

void InstallFrame::BeginDownload() {
    InstallSteps::BeginDownload(this);
}

void InstallFrame::BeginInstall() {
    m_pProgressBar->Describe(Tr("Installing"));
    // The call stands first in the condition so that it runs in both modes. With the operands
    // swapped, short-circuiting would skip the install whenever the page is not passive.
    if (!InstallSteps::BeginInstall(this) && m_bPassive) {
        // A refusal that posts no failure (a product program came up meanwhile) would leave
        // the page waiting with nobody to close it.
        if (!FileManager::GetInstance()->GetRunningProcesses().empty()) {
            PageDialogs::RequestAppExit(kExitProductRunning);
        }
    }
}

// A paint handler has to create a wxPaintDC even if it draws nothing; on Windows the area
// otherwise stays invalid and paint events keep coming.
void InstallFrame::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);  // the main panel covers everything
}

void InstallFrame::OnDownloadProcess(wxCommandEvent& event) {
    const long speed = static_cast<long>(event.GetExtraLong());
    KV_LOG_DEBUG("OnDownloadProcess process:%d speed:%0.2f Mb/S speed:%ld", event.GetInt(),
                 speed / 1024.0 / 1024.0, speed);
    // OnDownloadSuccess hides this text, so any progress that arrives after that has to bring it
    // back.
    m_pSpeedText->Show();
    // Both stages share one bar, so the download's own progress is mapped to a display value
    // first. Label and bar use the same mapped number and cannot disagree.
    const int value = InstallProgress::DownloadDisplayValue(event.GetInt());
    m_pStatusText->SetLabel(
        InstallProgress::FormatStageLabel(Tr("Downloading") + "...", value, m_bRtl));
    m_pSpeedText->SetLabel(InstallProgress::FormatSpeed(speed));
    m_pProgressBar->SetValue(value);
}

void InstallFrame::OnDownloadSuccess(wxCommandEvent&) {
    // Only the label jumps to the install's starting value; the bar keeps its last value until the
    // first install progress event.
    m_pStatusText->SetLabel(InstallProgress::FormatStageLabel(
        Tr("Downloading") + "...", InstallProgress::kInstallStart, m_bRtl));
    m_pSpeedText->Hide();
    BeginInstall();
}

void InstallFrame::OnInstallProcess(wxCommandEvent& event) {
    const int value = InstallProgress::InstallDisplayValue(event.GetInt());
    m_pStatusText->SetLabel(InstallProgress::FormatStageLabel(Tr("Installing"), value, m_bRtl));
    m_pProgressBar->SetValue(value);
}

void InstallFrame::OnInstallSuccess(wxCommandEvent&) {
    KV_LOG_DEBUG("InstallFrame::OnInstallSuccess");
    m_pStatusText->SetLabel(
        InstallProgress::FormatStageLabel(Tr("Installing"), InstallProgress::kCompleted, m_bRtl));
    // ConfirmQuit and OnCloseWindow read the bar to tell a finished install from a running one. It
    // is filled before the exit is requested, so a close that follows asks no question.
    m_pProgressBar->SetValue(InstallProgress::kCompleted);
    PageDialogs::RequestAppExit(kExitInstalled);
}

void InstallFrame::OnDownloadFail(wxCommandEvent& event) {
    KV_LOG_DEBUG("InstallFrame::OnDownloadFail");
    // A download failure carries its code in the extra long, whereas an install failure carries it
    // in the event's int.
    const int code = static_cast<int>(event.GetExtraLong());
    ShowFailure(code, ExitCodeForDownloadFailure(code));
}

void InstallFrame::OnInstallFail(wxCommandEvent& event) {
    KV_LOG_DEBUG("InstallFrame::OnInstallFail");
    ShowFailure(event.GetInt(), ExitCodeForInstallFailure(event.GetInt()));
}

void InstallFrame::ShowFailure(int code, int exitCode) {
    // Stored before anything is shown, because GotoWeb later ends the program with whatever
    // GetExitCode returns.
    SetExitCode(exitCode);
    if (m_bPassive) {
        // No questions: the administrator's tools read the exit code and the log.
        KV_LOG_ERROR("Installation failed, error %d, exit code %d", code, exitCode);
        PageDialogs::RequestAppExit(exitCode);
        return;
    }
    const wxString title = wxString::Format(
        "%s(%s : %d)",
        Tr("Seems like the installer package got a little lost. Let's grab a new one from our "
           "official website and give it another go!"),
        Tr("Error"), code);
    // If the notice returns false, nothing more happens here and the page stays open until it is
    // closed.
    if (PageDialogs::ShowNotice(this, wxString(), title)) {
        GotoWeb();
    }
}

void InstallFrame::GotoWeb() {
    TrackReportManager::GetInstance()->ReportInstall("GotoWeb", "", false, "", 0);
    OpenInBrowser(ConfigManager::GetInstance()->GetDownloadURL());
    DownloaderManager::GetInstance()->StopDownload();
    PageDialogs::RequestAppExit(GetExitCode());
}

// Returns true once an exit has been requested and false when the user chose to stay. With the bar
// at kCompleted there is nothing to cancel, so no question is asked and the exit code is
// kExitInstalled.
bool InstallFrame::ConfirmQuit() {
    TrackReportManager* tracker = TrackReportManager::GetInstance();
    if (m_pProgressBar->GetValue() >= InstallProgress::kCompleted) {
        tracker->ReportScreenLeave(kStateCompleted, -1, -1.0, -1.0);
        PageDialogs::RequestAppExit(kExitInstalled);
        return true;
    }
    if (!PageDialogs::ConfirmQuit(this)) {
        return false;
    }
    // Read again: progress keeps arriving while the confirmation is open.
    const std::string state = InstallProgress::InstallStateForProgress(m_pProgressBar->GetValue());
    DownloaderManager* downloads = DownloaderManager::GetInstance();
    if (state == kStateDownloading) {
        const double speed = static_cast<double>(downloads->GetDownloadSpeed());
        tracker->ReportScreenLeave(kStateDownloading, downloads->GetDownloadProgress(), speed,
                                   speed);
    } else {
        // Progress and speed exist only for a download, so -1 is passed for them here.
        tracker->ReportScreenLeave(kStateInstalling, -1, -1.0, -1.0);
    }
    // Both managers are told to stop, whichever stage was just reported, and only then is the exit
    // requested.
    downloads->StopDownload();
    InstallManager::GetInstance()->StopInstall();
    PageDialogs::RequestAppExit(kExitCancelled);
    return true;
}

void InstallFrame::OnCloseIconClicked() {
    ConfirmQuit();
}

void InstallFrame::OnCloseWindow(wxCloseEvent& event) {
    // Read before the question, since the install can finish while the box is open. An unfinished
    // page vetoes the close even when the user agrees to quit, because RequestAppExit ends the
    // program then. The event is not skipped, so the toolkit's default handler does not destroy
    // the frame.
    const bool completed = m_pProgressBar->GetValue() >= InstallProgress::kCompleted;
    ConfirmQuit();
    if (!completed && event.CanVeto()) {
        event.Veto();
    }
}

// wxWidgets expects a window that captures the mouse to handle this event and asserts if it does
// not, so the handler has to exist although it only logs. A drag cut short this way is ended by
// OnOverlayMotion at the next move with the button up.
void InstallFrame::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
    KV_LOG_DEBUG("InstallFrame::OnMouseCaptureLost");
}

// The icon's left edge in device-independent pixels. Painting, hit testing and the screen reader's
// part all take it from here, so they stay together when the page is mirrored.
int InstallFrame::CloseIconX() const {
    return m_bRtl ? MirrorX(778, kCloseSize) : 778;
}

void InstallFrame::SetCurrentSlide(int index) {
    // The carousel gets its callback before the overlay is created, so a slide change in between
    // has nothing to update.
    if (!m_pOverlayPanel) {
        return;
    }
    m_nCurrentSlide = index;
    DescribeSlide();
    // The carousel repaints all of itself for each picture, the same one shown again too.
    // wxMSW paints a see-through window again only where it is itself invalid, so without
    // this the close box and the logo stay under the new picture.
    m_pOverlayPanel->Refresh(false);
}

// The overlay's painted parts, for screen readers: the close box, the logo and the slide's
// caption (the last slide's headline).
void InstallFrame::DescribeSlide() {
    using Role = KvAccessibility::Role;
    wxString caption;
    // Tested before the list lookup, because the headline slide's entry in the list is empty and
    // would leave the slide without a description.
    if (m_nCurrentSlide == kHeadlineSlide) {
        caption = HeadlineTitle() + " " + HeadlineSubtitle();
    } else if (m_nCurrentSlide >= 0 && m_nCurrentSlide < static_cast<int>(m_vecCaptions.size())) {
        caption = m_vecCaptions[m_nCurrentSlide];
    }
    // OnOverlayPaint trims the caption the same way; CaptionRect then measures the text that is
    // really drawn.
    caption.Trim(true);
    KvAccessibility::Describe(m_pCarousel, Role::kImage, caption);
    KvAccessibility::Describe(m_pOverlayPanel, Role::kPanel, GetTitle());
    const wxRect logo = DipRect(m_bRtl ? 702 : 16, 16, 108, 31);
    // These rectangles repeat the ones OnOverlayPaint draws with, so a change to one place has to
    // be made in the other. The list is rebuilt for each slide because the caption's text and box
    // change with it.
    std::vector<KvAccessibility::Part> parts = {
        {Role::kPushButton, Tr("Exit"), DipRect(CloseIconX(), kCloseTop, kCloseSize, kCloseSize)},
        {Role::kImage, GetTitle(), logo}};
    if (!caption.empty()) {
        parts.push_back({Role::kLabel, caption, CaptionRect(caption)});
    }
    KvAccessibility::SetParts(m_pOverlayPanel, parts);
}

// Swallows the erase event, so no background is painted over the carousel's picture before the
// overlay draws.
void InstallFrame::OnOverlayErase(wxEraseEvent&) {}

void InstallFrame::OnOverlayLeftDown(wxMouseEvent& event) {
    m_bDragging = true;
    m_ptDragStart = event.GetPosition();
    // The capture keeps motion events coming when the pointer leaves the overlay. The check keeps
    // captures and releases paired if a second press arrives without a release.
    if (!m_pOverlayPanel->HasCapture()) {
        m_pOverlayPanel->CaptureMouse();
    }
}

void InstallFrame::OnOverlayMotion(wxMouseEvent& event) {
    // Covers a button released where the overlay did not hear of it; otherwise the window would
    // stick to the pointer.
    if (!event.LeftIsDown()) {
        m_bDragging = false;
    }
    if (m_bDragging) {
        // The overlay moves with the frame, so the start point never needs updating. Pressed at
        // (100, 50) with the pointer now at (110, 45), the frame moves by (10, -5), which puts the
        // pointer back at (100, 50) in overlay coordinates.
        Move(GetPosition() + (event.GetPosition() - m_ptDragStart));
    }
}

void InstallFrame::OnOverlayLeftUp(wxMouseEvent& event) {
    m_bDragging = false;
    // Let go before the hit tests, because a hit on the close icon can open a confirmation box
    // that needs the mouse.
    if (m_pOverlayPanel->HasCapture()) {
        m_pOverlayPanel->ReleaseMouse();
    }
    // Hit areas are kept in device-independent pixels.
    const wxPoint at = m_pOverlayPanel->ToDIP(event.GetPosition());
    const int x = at.x;
    const int y = at.y;
    const int closeX = CloseIconX();
    // Both ends are exclusive: left to right, the icon at 778 by 16 answers to x from 779 to 801
    // and y from 17 to 39.
    if (closeX < x && x < closeX + kCloseSize && kCloseTop < y && y < kCloseTop + kCloseSize) {
        OnCloseIconClicked();
        return;
    }
    // Dots were created in slide order, so a dot's index is also the index of the slide to play.
    for (size_t i = 0; i < m_vecDotX.size(); ++i) {
        if (m_vecDotX[i] < x && x < m_vecDotX[i] + kDotSize && kDotTop < y &&
            y < kDotTop + kDotSize) {
            if (m_pCarousel) {
                m_pCarousel->Play(static_cast<int>(i));
            }
            break;
        }
    }
}

void InstallFrame::OnOverlayPaint(wxPaintEvent&) {
    wxPaintDC dc(m_pOverlayPanel);
    {
        // The enclosing braces destroy this context, and so finish its drawing, before the
        // headline or caption is drawn on the same DC.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
            gc->SetCompositionMode(wxCOMPOSITION_OVER);
            gc->SetPen(*wxTRANSPARENT_PEN);
            if (m_bmpClose.IsOk()) {
                const wxRect r = DipRect(CloseIconX(), kCloseTop, kCloseSize, kCloseSize);
                gc->DrawBitmap(m_bmpClose, r.x, r.y, r.width, r.height);
            }
            if (m_bmpLogo.IsOk()) {
                const wxRect r = DipRect(m_bRtl ? 702 : 16, 16, 108, 31);
                gc->DrawBitmap(m_bmpLogo, r.x, r.y, r.width, r.height);
            }
            const int dots = std::min(9, static_cast<int>(m_vecDotX.size()));
            for (int i = 0; i < dots; ++i) {
                const int alpha = i == m_nCurrentSlide ? 255 : 128;
                gc->SetBrush(wxBrush(wxColour(255, 255, 255, alpha)));
                const wxRect r = DipRect(m_vecDotX[i], kDotTop, kDotSize, kDotSize);
                gc->DrawEllipse(r.x, r.y, r.width, r.height);
            }
        }
    }
    // Guards the list lookup below; with an index outside the list only the icon, logo and dots
    // are painted.
    if (m_nCurrentSlide < 0 || m_nCurrentSlide >= static_cast<int>(m_vecCaptions.size())) {
        return;
    }
    if (m_nCurrentSlide == kHeadlineSlide) {
        DrawHeadline(dc);
        return;
    }
    // A copy, so that trimming leaves the stored caption as it is.
    wxString caption = m_vecCaptions[m_nCurrentSlide];
    caption.Trim(true);
    if (!caption.empty()) {
        DrawCaption(dc, caption);
    }
}

wxString InstallFrame::HeadlineTitle() {
    return Tr("Explore countless features on your own.");
}

wxString InstallFrame::HeadlineSubtitle() {
    return Tr("Unleash your creativity with Pilvo. The possibilities are infinite.");
}

// DrawHeadline and CaptionRect both take their fonts from these two functions. A size chosen in
// only one of them would make the reported rectangle differ from the drawn text.
wxFont InstallFrame::HeadlineTitleFont() const {
    return KvTextFit::Fit(wxFont(28, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD),
                          HeadlineTitle(), FromDIP(kHeadlineWidth), this);
}

wxFont InstallFrame::HeadlineSubtitleFont() const {
    return KvTextFit::Fit(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL),
                          HeadlineSubtitle(), FromDIP(kHeadlineWidth), this);
}

void InstallFrame::DrawHeadline(wxPaintDC& dc) {
    const wxString title = HeadlineTitle();
    const wxString subtitle = HeadlineSubtitle();
    KvControlText text(dc);
    text.SetFont(HeadlineTitleFont(), wxColour(255, 255, 255));
    const wxSize titleSize = text.GetExtent(title);
    const int pageWidth = FromDIP(kPageWidth);
    text.Draw(title, (pageWidth - titleSize.x) / 2, FromDIP(60));
    text.SetFont(HeadlineSubtitleFont(), wxColour(230, 230, 230));
    const wxSize subtitleSize = text.GetExtent(subtitle);
    // The subtitle starts 16 below the measured title: at scale 1 a title 40 pixels high puts it
    // at 60 + 40 + 16 = 116. CaptionRect repeats the 60 and the 16.
    text.Draw(subtitle, (pageWidth - subtitleSize.x) / 2, FromDIP(60) + titleSize.y + FromDIP(16));
}

wxFont InstallFrame::CaptionFont() {
    return wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

// Where the caption box, or the headline, is drawn on the overlay.
wxRect InstallFrame::CaptionRect(const wxString& caption) const {
    const int pageWidth = FromDIP(kPageWidth);
    if (m_nCurrentSlide == kHeadlineSlide) {
        wxCoord w = 0;
        wxCoord title = 0;
        wxCoord subtitle = 0;
        const wxFont titleFont = HeadlineTitleFont();
        const wxFont subtitleFont = HeadlineSubtitleFont();
        // Only the two heights are kept. The second call overwrites w, and the rectangle spans the
        // full page width because the lines are centred.
        m_pOverlayPanel->GetTextExtent(HeadlineTitle(), &w, &title, nullptr, nullptr, &titleFont);
        m_pOverlayPanel->GetTextExtent(HeadlineSubtitle(), &w, &subtitle, nullptr, nullptr,
                                       &subtitleFont);
        return wxRect(0, FromDIP(60), pageWidth, title + FromDIP(16) + subtitle);
    }
    wxCoord w = 0;
    wxCoord h = 0;
    const wxFont font = CaptionFont();
    m_pOverlayPanel->GetTextExtent(caption, &w, &h, nullptr, nullptr, &font);
    // Padding of 12 on both sides, as in DrawCaption: at scale 1 a text of 100 by 20 gives a box
    // of 124 by 44 whose top is at 465 - 44 = 421.
    w += 2 * FromDIP(12);
    h += 2 * FromDIP(12);
    return wxRect(m_bRtl ? pageWidth - w : 0, FromDIP(kSlideHeight) - h, w, h);
}

void InstallFrame::DrawCaption(wxPaintDC& dc, const wxString& caption) {
    KvControlText label(dc);
    label.SetFont(CaptionFont(), wxColour(255, 255, 255));
    const wxSize text = label.GetExtent(caption);
    const int pad = FromDIP(12);
    const int corner = FromDIP(8);
    const int pageWidth = FromDIP(kPageWidth);
    const int w = text.x + 2 * pad;
    const int h = text.y + 2 * pad;
    const int x0 = m_bRtl ? pageWidth - w : 0;
    const int y0 = FromDIP(kSlideHeight) - h;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(0, 0, 0, 100)));
        // Only the top corner facing the page's centre is rounded; right to left the box is
        // the left-to-right one seen in a mirror.
        wxGraphicsPath path = gc->CreatePath();
        path.MoveToPoint(0, y0);
        path.AddLineToPoint(w - corner, y0);
        // The angles run clockwise from straight up to straight right, as y grows downwards. For a
        // box 124 wide with a corner of 8, the arc leads from (116, y0) to (124, y0 + 8).
        path.AddArc(w - corner, y0 + corner, corner, -M_PI / 2, 0, true);
        path.AddLineToPoint(w, y0 + h);
        path.AddLineToPoint(0, y0 + h);
        path.CloseSubpath();
        gc->PushState();
        if (m_bRtl) {
            // Together these two calls map x to pageWidth - x, so the box from 0 to w lands on
            // pageWidth - w to pageWidth, the same place as x0. Translate must come before Scale
            // for that result.
            gc->Translate(pageWidth, 0);
            gc->Scale(-1, 1);
        }
        gc->FillPath(path, wxODDEVEN_RULE);
        gc->PopState();
    }
    // Drawn through the DC and not the mirrored context, so the letters are not reversed. As w is
    // the text width plus two pads, both branches come to x0 + pad.
    label.Draw(caption, m_bRtl ? x0 + w - pad - text.x : x0 + pad, y0 + pad);
}

wxRect InstallFrame::DipRect(int x, int y, int width, int height) const {
    return wxRect(FromDIP(wxPoint(x, y)), FromDIP(wxSize(width, height)));
}

void InstallFrame::OnDpiChanged(wxDPIChangedEvent& event) {
    event.Skip();
    // The toolkit rescales fonts and the frame; the page places everything by position and
    // its pictures were decoded for the old scale.
    const double scale = KvDipLayout::LayoutScale(this);
    // The factor is relative to the current layout: going from 1.0 to 1.5 gives 1.5, and from
    // there to 1.25 gives about 0.83. The new scale is stored right after, or the next change
    // would be applied on top of an outdated base.
    KvDipLayout::RescaleUnmanaged(this, scale / m_layoutScale);
    m_layoutScale = scale;
    InitCachedBitmaps();
    Refresh();
}

}  // namespace KvDownloader
