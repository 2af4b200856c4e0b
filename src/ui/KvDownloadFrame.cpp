#include "ui/KvDownloadFrame.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/generic/statbmpg.h>
#include <wx/graphics.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>

#include "base/KvLangManager.h"
#include "ui/KvAccessibility.h"
#include "ui/KvCloseButton.h"
#include "ui/KvColours.h"
#include "ui/KvControlPaint.h"
#include "ui/KvDipLayout.h"
#include "ui/KvLabelFit.h"
#include "ui/KvPage.h"
#include "ui/KvResourceImage.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace KvDownloader {

namespace {
constexpr int kFrameWidth = KvPage::kWidth;
constexpr int kFrameHeight = KvPage::kHeight;
constexpr int kLeftImageWidth = KvPage::kPictureWidth;
constexpr int kCloseSize = 24;
constexpr int kCloseMargin = 24;
constexpr int kCloseTop = 16;
}  // namespace

KvDownloadFrame::KvDownloadFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(kFrameWidth, kFrameHeight),
              wxDEFAULT_FRAME_STYLE, "frame"),
      m_mainPanel(nullptr),
      m_mainSizer(nullptr),
      m_leftImage(nullptr),
      m_dragging(false),
      m_layoutScale(1.0),
      m_closeButton(nullptr) {
    SetWindowStyle(wxBORDER_NONE);
    SetSize(FromDIP(wxSize(kFrameWidth, kFrameHeight)));
    m_layoutScale = KvDipLayout::LayoutScale(this);
#ifdef __WXGTK__
    // wxGTK keeps the window manager's decorations when the style changes after creation.
    gtk_window_set_decorated(GTK_WINDOW(GetHandle()), FALSE);
#endif
    SetDoubleBuffered(true);

    m_mainPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    m_mainPanel->SetBackgroundColour(KvColours::PanelGrey());
    m_mainSizer = new wxBoxSizer(wxHORIZONTAL);
    m_mainPanel->SetSizer(m_mainSizer);
    m_mainPanel->Bind(wxEVT_PAINT, &KvDownloadFrame::OnFirstPaint, this);
    m_afterPaintTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &KvDownloadFrame::RunAfterPaintWork, this, m_afterPaintTimer.GetId());

    CreateLeftImage();
    m_mainSizer->AddSpacer(FromDIP(kCloseMargin));
    CreateCloseButton();
    PlaceCloseButton(false);
    BindDragging(m_mainPanel);
    // The icon is the window manager's, not the page's: it can wait for the first paint.
    CallAfterFirstPaint([this] { SetIcons(KvResourceImage::WindowIcons(this)); });
    CallAfterFirstPaint([this] { KvLabelFit::LogClipped(this); });
    // Once the page has built its buttons and labels.
    CallAfterFirstPaint([this] { KvAccessibility::DescribeLabels(this); });
    Bind(wxEVT_DPI_CHANGED, &KvDownloadFrame::OnDpiChanged, this);
    Bind(wxEVT_CHAR_HOOK, &KvDownloadFrame::OnCharHook, this);
    m_dragging = false;
}

KvDownloadFrame::~KvDownloadFrame() {
    m_closeBitmap = wxNullBitmap;
}

wxSize KvDownloadFrame::LeftPictureSize() const {
    // The control's own rounding: a picture one pixel off would be resampled, and blurred.
    const wxSize drawn = FromDIP(wxSize(kLeftImageWidth, kFrameHeight));
    const double content = GetContentScaleFactor();
    return wxSize(static_cast<int>(drawn.x * content + 0.5),
                  static_cast<int>(drawn.y * content + 0.5));
}

void KvDownloadFrame::CreateLeftImage() {
    const wxBitmap picture = LeftPicture();
    if (!picture.IsOk()) {
        return;
    }
    m_leftImage = new wxGenericStaticBitmap(m_mainPanel, wxID_ANY, picture, wxPoint(0, 0),
                                            FromDIP(wxSize(kLeftImageWidth, kFrameHeight)), 0,
                                            "staticBitmap");
    m_leftImage->SetScaleMode(wxStaticBitmapBase::Scale_Fill);
    KvAccessibility::Describe(m_leftImage, KvAccessibility::Role::kImage, GetTitle());
    BindDragging(m_leftImage);
    m_mainSizer->AddSpacer(FromDIP(kLeftImageWidth));
}

// Decoded at the size it is drawn: the toolkit neither converts nor scales the full picture.
// Its scale tells the control it is already the size to draw, so it is not stretched again.
wxBitmap KvDownloadFrame::LeftPicture() const {
    const wxSize size = LeftPictureSize();
    const wxImage picture = KvResourceImage::Image(kLeftPicture, size);
    const double scale = size.y / static_cast<double>(kFrameHeight);
    return picture.IsOk() ? wxBitmap(picture, wxBITMAP_SCREEN_DEPTH, scale) : wxBitmap();
}

void KvDownloadFrame::CreateCloseButton() {
    m_closeButton = new KvCloseButton(
        m_mainPanel, FromDIP(wxPoint(kFrameWidth - kCloseMargin - kCloseSize, kCloseTop)),
        FromDIP(wxSize(kCloseSize, kCloseSize)));
    MakeCloseBitmap();
    m_closeButton->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_closeButton->Bind(wxEVT_PAINT, &KvDownloadFrame::OnCloseButtonPaint, this);
    m_closeButton->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    m_closeButton->Bind(wxEVT_LEFT_DOWN, &KvDownloadFrame::OnCloseButtonClicked, this);
    // The table has no "Close"; the x leads to the quit box, whose way out is "Exit".
    KvAccessibility::Describe(m_closeButton, KvAccessibility::Role::kPushButton, Tr("Exit"));
}

void KvDownloadFrame::MakeCloseBitmap() {
    const wxImage glyph = KvResourceImage::Image("images/close.png");
    if (!glyph.IsOk()) {
        m_closeBitmap = wxBitmap();
        return;
    }
    const int n = KvDipLayout::ArtSize(m_closeButton, wxSize(kCloseSize, kCloseSize)).x;
    m_closeBitmap = wxBitmap(glyph.Scale(n, n, wxIMAGE_QUALITY_BICUBIC));
}

void KvDownloadFrame::PlaceCloseButton(bool onLeft) {
    if (!m_closeButton) {
        return;
    }
    int x = onLeft ? kCloseMargin : kFrameWidth - kCloseMargin - kCloseSize;
    if (m_mainPanel && m_mainPanel->GetLayoutDirection() == wxLayout_RightToLeft) {
        x = kFrameWidth - x - kCloseSize;
    }
    m_closeButton->Move(FromDIP(wxPoint(x, kCloseTop)));
    m_closeButton->Raise();
    m_closeButton->Show();
    m_closeButton->Refresh();
}

void KvDownloadFrame::CallAfterFirstPaint(std::function<void()> work) {
    m_afterPaint.push_back(std::move(work));
    if (m_painted && !m_afterPaintTimer.IsRunning()) {
        m_afterPaintTimer.StartOnce(1);
    }
}

void KvDownloadFrame::OnFirstPaint(wxPaintEvent& event) {
    event.Skip();
    if (m_painted) {
        return;
    }
    m_painted = true;
    // After this paint has reached the screen, not inside it.
    if (!m_afterPaint.empty()) {
        m_afterPaintTimer.StartOnce(1);
    }
}

// Pending calls all run in one pass of the toolkit's idle handling, so a timer spaces them:
// the agreement page's after-paint work held the thread 40-45 ms in one piece, now 31 ms at
// most (a busy two-core machine, kv_gui_stall_bench).
void KvDownloadFrame::RunAfterPaintWork(wxTimerEvent&) {
    if (m_afterPaint.empty()) {
        return;
    }
    std::function<void()> work = std::move(m_afterPaint.front());
    m_afterPaint.pop_front();
    if (!m_afterPaint.empty()) {
        m_afterPaintTimer.StartOnce(1);
    }
    work();
}

void KvDownloadFrame::OnCloseButtonPaint(wxPaintEvent&) {
    if (!m_closeButton) {
        return;
    }
    wxPaintDC dc(m_closeButton);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) {
        return;
    }
    gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc->SetCompositionMode(wxCOMPOSITION_OVER);
    gc->SetBrush(wxBrush(wxColour(0, 0, 0, 0)));
    gc->SetPen(*wxTRANSPARENT_PEN);
    const int size = FromDIP(kCloseSize);
    gc->DrawRectangle(0, 0, size, size);
    if (m_closeBitmap.IsOk()) {
        gc->DrawBitmap(m_closeBitmap, 0, 0, size, size);
    }
    if (m_closeButton->HasFocus()) {
        KvControlPaint::DrawFocusRing(*gc, m_closeButton, wxRect(0, 0, size, size),
                                      KvColours::AccentYellow(), 4);
    }
}

void KvDownloadFrame::PressCloseButton() {
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(m_closeButton);
    OnCloseButtonClicked(press);
}

void KvDownloadFrame::Press(wxButton* button) {
    if (!button || !button->IsEnabled()) {
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void KvDownloadFrame::SetTabOrder(const std::vector<wxWindow*>& stops) {
    for (size_t i = 1; i < stops.size(); ++i) {
        stops[i]->MoveAfterInTabOrder(stops[i - 1]);
    }
    if (!stops.empty()) {
        m_closeButton->MoveAfterInTabOrder(stops.back());
    }
    if (m_leftImage) {
        m_leftImage->MoveAfterInTabOrder(m_closeButton);
    }
}

// Return and Escape are handled here, before the port's own dialog navigation, so that they
// mean the same on every port: Return presses the focused button and Escape the close button.
void KvDownloadFrame::OnCharHook(wxKeyEvent& event) {
    if (OnPageKey(event)) {
        return;
    }
    if (event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    wxWindow* focus = FindFocus();
    switch (event.GetKeyCode()) {
        case WXK_ESCAPE:
            if (!CloseOpenPart()) {
                PressCloseButton();
            }
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            if (focus == m_closeButton) {
                PressCloseButton();
            } else if (auto* button = dynamic_cast<wxButton*>(focus)) {
                Press(button);
            } else if (wxButton* main = DefaultButtonFor(focus)) {
                Press(main);
            } else {
                event.Skip();
            }
            return;
        case WXK_SPACE:
            if (focus == m_closeButton) {
                PressCloseButton();
                return;
            }
            break;
        default:
            break;
    }
    event.Skip();
}

void KvDownloadFrame::OnDpiChanged(wxDPIChangedEvent& event) {
    event.Skip();
    // The toolkit rescales fonts, sizers and the frame; the controls placed by position and
    // the pictures decoded for the old scale are ours.
    const double scale = KvDipLayout::LayoutScale(this);
    KvDipLayout::RescaleUnmanaged(m_mainPanel, scale / m_layoutScale);
    m_layoutScale = scale;
    if (m_leftImage) {
        const wxBitmap picture = LeftPicture();
        if (picture.IsOk()) {
            m_leftImage->SetBitmap(picture);
        }
    }
    MakeCloseBitmap();
    AfterScaleChange();
    m_mainPanel->Layout();
    Refresh();
}

void KvDownloadFrame::BindDragging(wxWindow* window) {
    window->Bind(wxEVT_LEFT_DOWN, &KvDownloadFrame::OnDragStart, this);
    window->Bind(wxEVT_LEFT_UP, &KvDownloadFrame::OnDragEnd, this);
    window->Bind(wxEVT_MOTION, &KvDownloadFrame::OnDragMove, this);
    window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &KvDownloadFrame::OnCaptureLost, this);
}

void KvDownloadFrame::OnDragStart(wxMouseEvent& event) {
    m_dragging = true;
    m_dragStart = event.GetPosition();
    auto* pressed = static_cast<wxWindow*>(event.GetEventObject());
    if (!pressed->HasCapture()) {
        pressed->CaptureMouse();
    }
}

void KvDownloadFrame::OnDragEnd(wxMouseEvent& event) {
    m_dragging = false;
    auto* pressed = static_cast<wxWindow*>(event.GetEventObject());
    if (pressed->HasCapture()) {
        pressed->ReleaseMouse();
    }
}

void KvDownloadFrame::OnDragMove(wxMouseEvent& event) {
    if (!event.LeftIsDown()) {
        m_dragging = false;
    }
    if (m_dragging) {
        Move(GetPosition() + (event.GetPosition() - m_dragStart));
    }
}

void KvDownloadFrame::OnCaptureLost(wxMouseCaptureLostEvent&) {
    m_dragging = false;
}

}  // namespace KvDownloader
