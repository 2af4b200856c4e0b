#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "base/KvWorker.h"

namespace KvDownloader {

// One picture of the carousel, kept compressed; the bytes are not owned and must outlive it.
struct CarouselImage {
    const unsigned char* data;
    size_t size;
    int displayMs;
};

// A picture decoded off the GUI thread and shrunk to the size it is drawn at: plain pixels,
// which either thread may let go of.
struct DecodedPicture {
    int index = -1;
    bool ok = false;
    int width = 0;
    int height = 0;
    std::shared_ptr<std::vector<unsigned char>> rgb;
    std::shared_ptr<std::vector<unsigned char>> alpha;  // null when the picture has none
};

// The install page's slide show: pictures one after another, each for its own time, fitted
// and centred on black. Pictures are decoded on a worker, the next one while the current one
// is on show; a picture asked for appears once it is decoded. A picture that does not decode
// stops the rotation on the last good one until Play is called again.
class KvImageCarousel : public wxPanel {
public:
    KvImageCarousel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~KvImageCarousel() override;

    // displayMs is a production period; tests scale it through KvTimings.
    void AddImage(const unsigned char* data, size_t size, int displayMs);
    void PlayFirst();
    void Play(int index);
    void Stop();
    // Told the index after each picture that was shown.
    void SetOnImageChanged(std::function<void(int)> callback);

    int GetCurrentIndex() const { return m_iCurrentIndex; }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }

    // Shows, never a keyboard stop.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
    bool AcceptsFocusRecursively() const override { return false; }

private:
    // Shows the picture at index as soon as it is decoded.
    void Want(int index);
    void Decode(int index);
    void OnDecoded(const DecodedPicture& picture);
    void ShowReady();
    // The slide area in device pixels.
    wxSize AreaPixels() const;
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    // Without a graphics context: a scaled copy drawn on the device context.
    void PaintWithoutContext(wxDC& dc);

    std::vector<CarouselImage> m_images;
    int m_iCurrentIndex;
    wxBitmap m_currentBitmap;
    std::unique_ptr<wxTimer> m_timer;
    std::function<void(int)> m_onImageChanged;
    // The picture to show next; -1 when nothing is waiting to be shown.
    int m_iWanted = -1;
    // The picture on the worker; -1 when it is idle.
    int m_iDecoding = -1;
    // The last picture the worker finished, until it is shown.
    DecodedPicture m_ready;
    KvWorker m_decoder{this};

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
