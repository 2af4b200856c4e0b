#include "ui/KvImageCarousel.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>

#include "base/KvLogger.h"
#include "base/KvTimings.h"

namespace KvDownloader {

namespace {

struct Fitted {
    double width;
    double height;
};

// The drawn size of a w x h picture fitted into a W x H area, proportions kept.
Fitted FittedSize(const wxSize& area, const wxSize& picture) {
    const double scale =
        std::min(static_cast<double>(area.x) / picture.x, static_cast<double>(area.y) / picture.y);
    return Fitted{picture.x * scale, picture.y * scale};
}

}  // namespace

wxBEGIN_EVENT_TABLE(KvImageCarousel, wxPanel)
    EVT_PAINT(KvImageCarousel::OnPaint)
    EVT_TIMER(wxID_ANY, KvImageCarousel::OnTimer)
    EVT_ERASE_BACKGROUND(KvImageCarousel::OnEraseBackground)
    EVT_SIZE(KvImageCarousel::OnSize)
wxEND_EVENT_TABLE()

KvImageCarousel::KvImageCarousel(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size)
    : wxPanel(parent, id, pos, size, wxBORDER_NONE, "panel"),
      m_iCurrentIndex(-1),
      m_timer(new wxTimer(this)) {
    SetBackgroundColour(*wxBLACK);
    SetDoubleBuffered(true);
}

KvImageCarousel::~KvImageCarousel() {
    Stop();
}

void KvImageCarousel::AddImage(const unsigned char* data, size_t size, int displayMs) {
    if (!data || size == 0) {
        KV_LOG_DEBUG("KvImageCarousel::AddImage: Invalid image data");
        return;
    }
    m_images.push_back(CarouselImage{data, size, displayMs});
    KV_LOG_DEBUG("KvImageCarousel::AddImage: Image added, total count=%d", GetImageCount());
}

void KvImageCarousel::PlayFirst() {
    if (m_images.empty()) {
        KV_LOG_DEBUG("KvImageCarousel::PlayFirst: No images added");
        return;
    }
    Play(0);
}

void KvImageCarousel::Play(int index) {
    if (index < 0 || index >= GetImageCount()) {
        KV_LOG_DEBUG("KvImageCarousel::Play: Invalid index %d", index);
        return;
    }
    if (m_timer->IsRunning()) {
        m_timer->Stop();
    }
    LoadAndDisplayImage(index);
}

void KvImageCarousel::Stop() {
    if (m_timer && m_timer->IsRunning()) {
        m_timer->Stop();
    }
}

void KvImageCarousel::SetOnImageChanged(std::function<void(int)> callback) {
    m_onImageChanged = std::move(callback);
}

void KvImageCarousel::LoadAndDisplayImage(int index) {
    if (index < 0 || index >= GetImageCount()) {
        return;
    }
    const CarouselImage& picture = m_images[index];
    wxImage image;
    {
        wxLogNull quiet;  // a bad picture is logged below, never shown to the user
        wxMemoryInputStream stream(picture.data, picture.size);
        image.LoadFile(stream, wxBITMAP_TYPE_ANY);
    }
    if (!image.IsOk()) {
        KV_LOG_DEBUG("KvImageCarousel::LoadAndDisplayImage: Failed to load image at index %d",
                     index);
        return;
    }
    m_currentBitmap = wxBitmap(image);
    m_iCurrentIndex = index;
    Refresh();
    if (m_onImageChanged) {
        m_onImageChanged(index);
    }
    if (m_timer) {
        m_timer->StartOnce(KvTimings::Ms(picture.displayMs));
    }
    KV_LOG_DEBUG("KvImageCarousel::LoadAndDisplayImage: Displayed image %d/%d", index + 1,
                 GetImageCount());
}

void KvImageCarousel::OnTimer(wxTimerEvent&) {
    if (m_images.empty()) {
        return;
    }
    Play((m_iCurrentIndex + 1) % GetImageCount());
}

void KvImageCarousel::OnEraseBackground(wxEraseEvent&) {}

void KvImageCarousel::OnSize(wxSizeEvent& event) {
    if (m_currentBitmap.IsOk()) {
        Refresh();
    }
    event.Skip();
}

void KvImageCarousel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) {
        PaintWithoutContext(dc);
        return;
    }
    const wxSize area = GetSize();
    gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc->SetBrush(*wxBLACK_BRUSH);
    gc->DrawRectangle(0, 0, area.x, area.y);
    if (!m_currentBitmap.IsOk()) {
        return;
    }
    const Fitted drawn = FittedSize(area, m_currentBitmap.GetSize());
    gc->DrawBitmap(m_currentBitmap, (area.x - drawn.width) / 2, (area.y - drawn.height) / 2,
                   drawn.width, drawn.height);
}

void KvImageCarousel::PaintWithoutContext(wxDC& dc) {
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (!m_currentBitmap.IsOk()) {
        return;
    }
    const wxSize area = GetSize();
    const Fitted drawn = FittedSize(area, m_currentBitmap.GetSize());
    const int width = static_cast<int>(drawn.width);
    const int height = static_cast<int>(drawn.height);
    if (width <= 0 || height <= 0) {
        return;
    }
    const wxImage scaled =
        m_currentBitmap.ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_BICUBIC);
    dc.DrawBitmap(wxBitmap(scaled), (area.x - width) / 2, (area.y - height) / 2, true);
}

}  // namespace KvDownloader
