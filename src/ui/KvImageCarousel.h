#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace KvDownloader {

// One picture of the carousel, kept compressed; the bytes are not owned and must outlive it.
struct CarouselImage {
    const unsigned char* data;
    size_t size;
    int displayMs;
};

// The install page's slide show: pictures one after another, each for its own time, fitted
// and centred on black. Only the picture on show is decoded. A picture that does not decode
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
    void LoadAndDisplayImage(int index);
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

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
