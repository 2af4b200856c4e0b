#pragma once

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <functional>

#include "ui/AgreementScroll.h"

#include "ui/KvDownloadFrame.h"

class wxStaticText;

namespace KvDownloader {

class KvButton;
class KvScrollBar;

// The first page: the licence agreement in the interface language, with Print, Save,
// Disagree and I Agree. Building it starts the three requests to the vendor API, so the
// package address is known by the time the install page needs it.
class AgreementFrame : public KvDownloadFrame {
public:
    enum class Requests { kNow, kLater };

    // With Requests::kLater the caller starts the requests itself (StartServerRequests), so
    // the program's start can show the page before anything goes out.
    explicit AgreementFrame(const wxString& title, Requests requests = Requests::kNow);
    ~AgreementFrame() override;

    // Country information, channel information and the package address, in this order.
    void StartServerRequests();

    // Runs work once, just before "I Agree" leaves the page, if nothing has run it before: what
    // the start holds back for the first paint must not come after the page is left.
    void CallBeforeLeaving(std::function<void()> work);

    // For tests and the screenshots: the page's controls.
    wxWindow* GetCloseButton() const { return m_closeButton; }
    KvButton* GetAgreeButton() const { return m_pAgreeButton; }
    KvButton* GetDisagreeButton() const { return m_pDisagreeButton; }
    KvButton* GetSaveButton() const { return m_pSaveButton; }
    KvButton* GetPrintButton() const { return m_pPrintButton; }
    KvScrollBar* GetScrollBar() const { return m_pScrollBar; }
    wxTextCtrl* GetTextCtrl() const { return m_pAgreementText; }
    wxStaticText* GetTitleText() const { return m_pTitleText; }
    const AgreementScroll& GetScroll() const { return m_scroll; }

protected:
    void OnCloseButtonClicked(wxMouseEvent& event) override;
    void AfterScaleChange() override;
    bool OnPageKey(wxKeyEvent& event) override;
    wxButton* DefaultButtonFor(wxWindow* focus) override;

private:
    void BuildLayout();
    void CreateAgreementText();
    void CreateButtons(wxBoxSizer* column);
    int MirrorForPanel(int x, int width) const;

    void ApplyAgreementRtlLayout();
    // Right-aligned, right-to-left paragraphs in the text control's own terms.
    bool SetNativeRtlParagraphs(bool rtl);

    // The drawn scroll bar follows the text's wrapped line count, which the view knows once it
    // has laid the text out at its size; counting it walks the whole text, so after the first
    // paint.
    void SetupScrollBar(int lines);
    void CountLines();
    void ScrollText(int lines);
    void UpdateThumb();
    void DescribeScrollValue();
    // Page Up/Down, Home, End and the arrows in the text: the drawn bar follows.
    bool ScrollByKey(int keyCode);
    wxRect TextFocusRing() const;
    void OnPanelPaint(wxPaintEvent& event);
    void OnTextWheel(wxMouseEvent& event);
    void OnScrollMotion(wxMouseEvent& event);
    void OnScrollLeftDown(wxMouseEvent& event);
    void OnScrollLeftUp(wxMouseEvent& event);

    void OnAgree(wxCommandEvent& event);
    void OnDisagree(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCountryInfo(wxCommandEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    // The confirmation behind the close button and the close command; true when quitting.
    bool QuitFromClose();

    bool m_bRtl = false;
    bool m_bAgreeBusy = false;
    AgreementScroll m_scroll;  // the scroll position and the thumb drag
    wxStaticText* m_pTitleText = nullptr;
    KvButton* m_pAgreeButton = nullptr;
    KvButton* m_pDisagreeButton = nullptr;
    KvButton* m_pSaveButton = nullptr;
    KvButton* m_pPrintButton = nullptr;
    KvScrollBar* m_pScrollBar = nullptr;
    wxTextCtrl* m_pAgreementText = nullptr;
    std::function<void()> m_beforeLeaving;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
