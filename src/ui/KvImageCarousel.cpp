/*
 * Shows a list of encoded pictures in turn, each for its own time, with the decoding done on a
 * worker. Play and the timer go through Want, which shows the decoded picture if it is the right
 * one or has it decoded; OnDecoded then leads to ShowReady, which paints it, starts the timer and
 * decodes the next one ahead. m_iWanted is the picture waiting to be shown and m_iDecoding the one
 * on the worker, each -1 for none, so one decode runs at a time.
 */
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
    // The smaller ratio wins so that both sides fit: a 1600 x 900 picture in an 800 x 600 area has
    // ratios 0.5 and 0.67, and is drawn at 800 x 450. The picture's sides must not be zero.
    const double scale =
        std::min(static_cast<double>(area.x) / picture.x, static_cast<double>(area.y) / picture.y);
    return Fitted{picture.x * scale, picture.y * scale};
}

// On a worker: the picture decoded, and shrunk with high quality to the size it is drawn at
// in area, so a paint copies it as it is.
DecodedPicture DecodePicture(int index, const CarouselImage& source, const wxSize& area) {
    DecodedPicture decoded;
    decoded.index = index;
    wxImage image;
    {
        wxLogNull quiet;  // a bad picture is logged when its turn comes, never shown to the user
        wxMemoryInputStream stream(source.data, source.size);
        image.LoadFile(stream, wxBITMAP_TYPE_ANY);
    }
    if (!image.IsOk()) {
        return decoded;
    }
    if (area.x > 0 && area.y > 0) {
        const Fitted drawn = FittedSize(area, image.GetSize());
        const int width = std::max(1, static_cast<int>(drawn.width + 0.5));
        const int height = std::max(1, static_cast<int>(drawn.height + 0.5));
        // Only shrinks. A 400 x 300 picture for an 800 x 600 area keeps its pixels here and is
        // enlarged when painted.
        if (width < image.GetWidth()) {
            image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        }
    }
    decoded.ok = true;
    decoded.width = image.GetWidth();
    decoded.height = image.GetHeight();
    const size_t pixels = static_cast<size_t>(decoded.width) * decoded.height;
    // Three bytes a pixel, copied out of the wxImage because its reference count is not made for
    // sharing between threads. Copies of the result then share these vectors.
    decoded.rgb =
        std::make_shared<std::vector<unsigned char>>(image.GetData(), image.GetData() + 3 * pixels);
    if (image.HasAlpha()) {
        decoded.alpha = std::make_shared<std::vector<unsigned char>>(image.GetAlpha(),
                                                                     image.GetAlpha() + pixels);
    }
    return decoded;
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
    // Only the pointer is kept, and the worker reads through it later, so the caller's bytes must
    // outlive their use here.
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
    Want(index);
}

void KvImageCarousel::Stop() {
    if (m_timer && m_timer->IsRunning()) {
        m_timer->Stop();
    }
    // A decode under way still finishes and is kept in m_ready, but with nothing wanted OnDecoded
    // does not show it. The picture on screen stays.
    m_iWanted = -1;
}

void KvImageCarousel::SetOnImageChanged(std::function<void(int)> callback) {
    m_onImageChanged = std::move(callback);
}

void KvImageCarousel::Want(int index) {
    // The latest wish replaces an earlier one. If 2 is wanted while 1 is being decoded, nothing
    // starts here; OnDecoded stores 1, sees that 2 is wanted and decodes that.
    m_iWanted = index;
    if (m_ready.index == index) {
        ShowReady();
    } else if (m_iDecoding < 0) {
        Decode(index);
    }
    // Otherwise the worker is busy with another picture; this one follows it.
}

// Never cancels a decode under way: that would make the GUI thread wait for it.
void KvImageCarousel::Decode(int index) {
    m_iDecoding = index;
    const CarouselImage source = m_images[static_cast<size_t>(index)];
    const wxSize area = AreaPixels();
    m_decoder.Run([index, source,
                   area](const std::atomic<bool>&) { return DecodePicture(index, source, area); },
                  [this](const DecodedPicture& picture) { OnDecoded(picture); });
}

void KvImageCarousel::OnDecoded(const DecodedPicture& picture) {
    // Cleared first, because ShowReady starts the decode of the next picture only when none is
    // marked as running.
    m_iDecoding = -1;
    m_ready = picture;
    if (m_iWanted == picture.index) {
        ShowReady();
    } else if (m_iWanted >= 0) {
        Decode(m_iWanted);
    }
}

void KvImageCarousel::ShowReady() {
    const int index = m_ready.index;
    m_iWanted = -1;
    if (!m_ready.ok) {
        KV_LOG_DEBUG("KvImageCarousel::LoadAndDisplayImage: Failed to load image at index %d",
                     index);
        return;
    }
    // The pixels stay the worker's vectors' own: the image only lends them to the bitmap.
    wxImage image(m_ready.width, m_ready.height, m_ready.rgb->data(),
                  m_ready.alpha ? m_ready.alpha->data() : nullptr, true);
    // The bitmap has its own copy of the pixels, so the next decode can replace m_ready while this
    // picture is still on screen.
    m_currentBitmap = wxBitmap(image);
    m_iCurrentIndex = index;
    Refresh();
    if (m_onImageChanged) {
        m_onImageChanged(index);
    }
    if (m_timer) {
        m_timer->StartOnce(KvTimings::Ms(m_images[static_cast<size_t>(index)].displayMs));
    }
    KV_LOG_DEBUG("KvImageCarousel::LoadAndDisplayImage: Displayed image %d/%d", index + 1,
                 GetImageCount());
    // The next picture is ready before its turn; a single one is shown again as it is.
    const int next = (index + 1) % GetImageCount();
    if (next != index && m_iDecoding < 0) {
        Decode(next);
    }
}

wxSize KvImageCarousel::AreaPixels() const {
    const wxSize area = GetClientSize();
    const double scale = GetContentScaleFactor();
    return wxSize(static_cast<int>(area.x * scale + 0.5), static_cast<int>(area.y * scale + 0.5));
}

void KvImageCarousel::OnTimer(wxTimerEvent&) {
    if (m_images.empty()) {
        return;
    }
    Play((m_iCurrentIndex + 1) % GetImageCount());
}

// Left empty to avoid flicker: both paint paths fill the whole area with black themselves.
void KvImageCarousel::OnEraseBackground(wxEraseEvent&) {}

void KvImageCarousel::OnSize(wxSizeEvent& event) {
    // The fit and the centring depend on the whole area, so all of it is repainted. The bitmap is
    // only rescaled; later decodes use the new size.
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
    // Centred: 800 x 450 in an 800 x 600 area starts at 0, 75, leaving black bars of 75 above and
    // below.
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
    // Truncation can bring a side of a very thin picture or a tiny area to 0, and an image cannot
    // be scaled to that.
    if (width <= 0 || height <= 0) {
        return;
    }
    const wxImage scaled =
        m_currentBitmap.ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_BICUBIC);
    dc.DrawBitmap(wxBitmap(scaled), (area.x - width) / 2, (area.y - height) / 2, true);
}

}  // namespace KvDownloader
