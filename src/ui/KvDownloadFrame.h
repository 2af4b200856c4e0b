#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <deque>
#include <functional>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxGenericStaticBitmap;
class wxKeyEvent;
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

    // Runs work once, after the page's panel has been painted for the first time. Such work
    // runs one piece per turn of the event loop, in the order given, so that input, timers
    // and paints get in between the pieces.
    void CallAfterFirstPaint(std::function<void()> work);

    // The picture down the side of every page, and the pixels it is drawn at: its control's
    // size, in device pixels.
    static constexpr const char* kLeftPicture = "images/left.jpg";
    wxSize LeftPictureSize() const;

protected:
    // After the frame and its controls took a new display scale: pages redo what they measured
    // in device pixels.
    virtual void AfterScaleChange() {}

    // Keyboard: a page's own keys come first (true when it used the key); Escape first closes
    // what a page has open (true when there was something); Return on a window that is not a
    // button presses the page's main button, if any.
    virtual bool OnPageKey(wxKeyEvent&) { return false; }
    virtual bool CloseOpenPart() { return false; }
    virtual wxButton* DefaultButtonFor(wxWindow*) { return nullptr; }
    // Presses a button as a click would, when it is enabled.
    static void Press(wxButton* button);
    // The page's stops in reading order, then the close button. The picture, which takes no
    // focus, goes after it: on Windows the tab order is the drawing order, and the close
    // button must stay drawn over the picture.
    void SetTabOrder(const std::vector<wxWindow*>& stops);

    wxPanel* m_mainPanel;
    wxBoxSizer* m_mainSizer;
    // Null when the picture does not decode.
    wxGenericStaticBitmap* m_leftImage;
    bool m_dragging;
    // KvDipLayout::LayoutScale when the controls were last placed.
    double m_layoutScale;
    // Where the press was, in client coordinates of the pressed window.
    wxPoint m_dragStart;
    wxPanel* m_closeButton;
    // May be invalid: the button is then an invisible area that still takes clicks.
    wxBitmap m_closeBitmap;

private:
    std::deque<std::function<void()>> m_afterPaint;
    // One-shot: each piece of after-paint work gets a loop turn of its own.
    wxTimer m_afterPaintTimer;
    bool m_painted = false;

    void CreateLeftImage();
    wxBitmap LeftPicture() const;
    void CreateCloseButton();
    void MakeCloseBitmap();
    void BindDragging(wxWindow* window);
    void OnDragStart(wxMouseEvent& event);
    void OnDragEnd(wxMouseEvent& event);
    void OnDragMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnCloseButtonPaint(wxPaintEvent& event);
    void OnFirstPaint(wxPaintEvent& event);
    void RunAfterPaintWork(wxTimerEvent& event);
    void PressCloseButton();
    void OnCharHook(wxKeyEvent& event);
    void OnDpiChanged(wxDPIChangedEvent& event);
};

}  // namespace KvDownloader
