#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <deque>
#include <string>
#include <vector>

class wxPaintDC;
class wxPanel;
class wxStaticText;

namespace KvDownloader {

class KvImageCarousel;
class KvProgressBar;

// The last page: downloads the package under a slide show, installs it, and ends the program
// when the installation succeeds. Borderless, with its own dragging, close icon, logo and
// slide dots painted on a transparent overlay above the slides.
class InstallFrame : public wxFrame {
public:
    // passive: the administrator's progress-only install, which asks nothing and ends with
    // the exit code on failure.
    explicit InstallFrame(const wxString& title, bool passive = false);
    ~InstallFrame() override;

    // For tests and the screenshots.
    KvImageCarousel* GetCarousel() const { return m_pCarousel; }
    KvProgressBar* GetProgressBar() const { return m_pProgressBar; }
    wxStaticText* GetStatusText() const { return m_pStatusText; }
    wxStaticText* GetSpeedText() const { return m_pSpeedText; }
    wxPanel* GetOverlay() const { return m_pOverlayPanel; }
    int GetCurrentSlide() const { return m_nCurrentSlide; }
    const std::vector<int>& GetDotX() const { return m_vecDotX; }
    const std::vector<wxString>& GetCaptions() const { return m_vecCaptions; }

    // The last slide's headline lines and the fonts they are drawn in: the design sizes,
    // smaller where a translation would not fit between the page's side margins.
    static wxString HeadlineTitle();
    static wxString HeadlineSubtitle();
    wxFont HeadlineTitleFont() const;
    wxFont HeadlineSubtitleFont() const;

private:
    void BuildLayout();
    void AddSlides();
    void AddRemainingSlides();
    void CreateStatusRow();
    void InitCachedBitmaps();
    void BeginDownload();
    void BeginInstall();
    void SetCurrentSlide(int index);
    void DescribeSlide();
    static wxFont CaptionFont();
    wxRect CaptionRect(const wxString& caption) const;
    void ShowFailure(int code, int exitCode);
    void GotoWeb();
    // The quit confirmation; true when the application was asked to exit.
    bool ConfirmQuit();
    int CloseIconX() const;
    // A rectangle given in device-independent pixels, in the window's pixels.
    wxRect DipRect(int x, int y, int width, int height) const;
    void OnDpiChanged(wxDPIChangedEvent& event);

    void OnPaint(wxPaintEvent& event);
    void OnDownloadProcess(wxCommandEvent& event);
    void OnDownloadSuccess(wxCommandEvent& event);
    void OnDownloadFail(wxCommandEvent& event);
    void OnInstallProcess(wxCommandEvent& event);
    void OnInstallSuccess(wxCommandEvent& event);
    void OnInstallFail(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCloseIconClicked();
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);

    void OnOverlayPaint(wxPaintEvent& event);
    void OnOverlayErase(wxEraseEvent& event);
    void OnOverlayLeftDown(wxMouseEvent& event);
    void OnOverlayLeftUp(wxMouseEvent& event);
    void OnOverlayMotion(wxMouseEvent& event);
    void DrawCaption(wxPaintDC& dc, const wxString& caption);
    void DrawHeadline(wxPaintDC& dc);

    bool m_bRtl = false;
    bool m_bPassive = false;
    // KvDipLayout::LayoutScale when the page was last placed.
    double m_layoutScale = 1.0;
    bool m_bLabelsChecked = false;
    bool m_bDragging = false;
    int m_nCurrentSlide = 0;
    wxPoint m_ptDragStart;
    KvImageCarousel* m_pCarousel = nullptr;
    KvProgressBar* m_pProgressBar = nullptr;
    wxStaticText* m_pStatusText = nullptr;
    wxStaticText* m_pSpeedText = nullptr;
    wxPanel* m_pMainPanel = nullptr;
    std::vector<int> m_vecDotX;
    wxPanel* m_pOverlayPanel = nullptr;
    std::vector<wxString> m_vecCaptions;
    // Slides chosen when the page was built and not yet added to the carousel.
    std::deque<std::string> m_pendingSlides;
    wxBitmap m_bmpClose;
    wxBitmap m_bmpLogo;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
