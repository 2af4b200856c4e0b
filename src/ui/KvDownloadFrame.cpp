#include "ui/KvDownloadFrame.h"

#include <wx/dcclient.h>
#include <wx/generic/statbmpg.h>
#include <wx/graphics.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>

#include "ui/KvColours.h"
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
      m_closeButton(nullptr) {
    SetWindowStyle(wxBORDER_NONE);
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

    CreateLeftImage();
    m_mainSizer->AddSpacer(kCloseMargin);
    CreateCloseButton();
    PlaceCloseButton(false);
    BindDragging(m_mainPanel);
    // Turning the 512-pixel icon into the display's icon data takes longer than anything else
    // in showing the window, and the icon is the window manager's, not the page's.
    CallAfterFirstPaint([this] { SetFrameIcon(); });
    m_dragging = false;
}

KvDownloadFrame::~KvDownloadFrame() {
    m_closeBitmap = wxNullBitmap;
}

wxSize KvDownloadFrame::LeftPictureSize(double contentScale) {
    return wxSize(static_cast<int>(kLeftImageWidth * contentScale + 0.5),
                  static_cast<int>(kFrameHeight * contentScale + 0.5));
}

void KvDownloadFrame::CreateLeftImage() {
    // Decoded at the size it is drawn: the toolkit neither converts nor scales the full picture.
    const wxImage picture =
        KvResourceImage::Image(kLeftPicture, LeftPictureSize(GetContentScaleFactor()));
    if (!picture.IsOk()) {
        return;
    }
    m_leftImage =
        new wxGenericStaticBitmap(m_mainPanel, wxID_ANY, wxBitmap(picture), wxPoint(0, 0),
                                  wxSize(kLeftImageWidth, kFrameHeight), 0, "staticBitmap");
    m_leftImage->SetScaleMode(wxStaticBitmapBase::Scale_Fill);
    BindDragging(m_leftImage);
    m_mainSizer->AddSpacer(kLeftImageWidth);
}

void KvDownloadFrame::CreateCloseButton() {
    m_closeButton = new wxPanel(m_mainPanel, wxID_ANY,
                                wxPoint(kFrameWidth - kCloseMargin - kCloseSize, kCloseTop),
                                wxSize(kCloseSize, kCloseSize), wxTRANSPARENT_WINDOW, "panel");
    MakeCloseBitmap();
    m_closeButton->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_closeButton->Bind(wxEVT_PAINT, &KvDownloadFrame::OnCloseButtonPaint, this);
    m_closeButton->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    m_closeButton->Bind(wxEVT_LEFT_DOWN, &KvDownloadFrame::OnCloseButtonClicked, this);
}

void KvDownloadFrame::MakeCloseBitmap() {
    const wxImage glyph = KvResourceImage::Image("images/close.png");
    if (!glyph.IsOk()) {
        m_closeBitmap = wxBitmap();
        return;
    }
    const double factor = m_closeButton ? m_closeButton->GetContentScaleFactor() : 1.0;
    const int n = static_cast<int>(kCloseSize * factor + 0.5);
    m_closeBitmap = wxBitmap(glyph.Scale(n, n, wxIMAGE_QUALITY_BICUBIC));
}

void KvDownloadFrame::SetFrameIcon() {
    const wxBitmap bitmap = KvResourceImage::Bitmap("images/app_icon.png");
    if (!bitmap.IsOk()) {
        return;
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    SetIcon(icon);
}

void KvDownloadFrame::PlaceCloseButton(bool onLeft) {
    if (!m_closeButton) {
        return;
    }
    int x = onLeft ? kCloseMargin : kFrameWidth - kCloseMargin - kCloseSize;
    if (m_mainPanel && m_mainPanel->GetLayoutDirection() == wxLayout_RightToLeft) {
        x = kFrameWidth - x - kCloseSize;
    }
    m_closeButton->Move(x, kCloseTop);
    m_closeButton->Raise();
    m_closeButton->Show();
    m_closeButton->Refresh();
}

void KvDownloadFrame::CallAfterFirstPaint(std::function<void()> work) {
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    m_mainPanel->Bind(wxEVT_PAINT, [this, pending](wxPaintEvent& event) {
        event.Skip();
        if (*pending) {
            // After this paint has reached the screen, not inside it.
            CallAfter(std::move(*pending));
            *pending = nullptr;
        }
    });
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
    gc->DrawRectangle(0, 0, kCloseSize, kCloseSize);
    if (m_closeBitmap.IsOk()) {
        gc->DrawBitmap(m_closeBitmap, 0, 0, kCloseSize, kCloseSize);
    }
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
