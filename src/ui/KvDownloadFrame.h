#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <functional>

class wxBoxSizer;
class wxGenericStaticBitmap;
class wxPanel;

namespace KvDownloader {

// The borderless 826 x 576 window the agreement and setting pages are built on: a dark main
// panel, the picture down the left, a small close button in a top corner, and dragging of the
// whole window by the panel or the picture. Pages put their controls on m_mainPanel and their
// column into m_mainSizer, to the right of the picture.
class KvDownloadFrame : public wxFrame {
public:
    explicit KvDownloadFrame(const wxString& title);
    ~KvDownloadFrame() override;

    // Top-left when onLeft, else top-right; mirrored when the panel lays out right-to-left.
    void PlaceCloseButton(bool onLeft);

    // A left press on the close button (not the release). Pages ask and may quit.
    virtual void OnCloseButtonClicked(wxMouseEvent& event) = 0;

    // Runs work once, after the page's panel has been painted for the first time.
    void CallAfterFirstPaint(std::function<void()> work);

    // The picture down the side of every page and the pixel size it is drawn at for a content
    // scale factor.
    static constexpr const char* kLeftPicture = "images/left.jpg";
    static wxSize LeftPictureSize(double contentScale);

protected:
    wxPanel* m_mainPanel;
    wxBoxSizer* m_mainSizer;
    // Null when the picture does not decode.
    wxGenericStaticBitmap* m_leftImage;
    bool m_dragging;
    // Where the press was, in client coordinates of the pressed window.
    wxPoint m_dragStart;
    wxPanel* m_closeButton;
    // May be invalid: the button is then an invisible area that still takes clicks.
    wxBitmap m_closeBitmap;

private:
    void CreateLeftImage();
    void CreateCloseButton();
    void MakeCloseBitmap();
    void SetFrameIcon();
    void BindDragging(wxWindow* window);
    void OnDragStart(wxMouseEvent& event);
    void OnDragEnd(wxMouseEvent& event);
    void OnDragMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnCloseButtonPaint(wxPaintEvent& event);
};

}  // namespace KvDownloader
