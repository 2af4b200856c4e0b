/*
 * Shows the licence text in a read-only control beside a scroll bar of its own, and lets the user
 * print, save, accept or refuse it. Wheel, keys and mouse all go through m_scroll, which keeps the
 * position and says how many lines to move; the text is then scrolled by that count and the thumb
 * brought up to date. The real line count is known only after the first paint and is taken again
 * after a scale change. Accepting hides this page and opens SettingFrame; refusing or closing asks
 * first and then requests the program's exit.
 */
#include "ui/AgreementFrame.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "base/KvAgreementText.h"
#include "base/KvCommon.h"
#include "base/KvLangManager.h"
#include "base/KvLogger.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "trackReport/TrackReportManager.h"
#include "ui/KvAccessibility.h"
#include "ui/KvButton.h"
#include "ui/KvColours.h"
#include "ui/KvControlPaint.h"
#include "ui/KvPrintout.h"
#include "ui/KvScrollBar.h"
#include "ui/KvTextView.h"
#include "ui/PageDialogs.h"
#include "ui/RtlText.h"
#include "ui/SettingFrame.h"

#ifdef __WXMSW__
#include <richedit.h>
#include <windows.h>
#endif

namespace KvDownloader {

namespace {

// Lengths are in device-independent pixels and must pass through FromDIP where they are used; the
// two point sizes are handed to the fonts unscaled.
constexpr int kTextTop = 106;
constexpr int kTextWidth = 480;
constexpr int kTextHeight = 350;
constexpr int kScrollBarWidth = 10;
constexpr int kButtonMinWidth = 78;
constexpr int kButtonHeight = 30;
constexpr int kTextPoints = 10;
constexpr wxFontWeight kTextWeight = wxFONTWEIGHT_THIN;
constexpr int kTitlePoints = 18;

}  // namespace

wxBEGIN_EVENT_TABLE(AgreementFrame, KvDownloadFrame)
    EVT_ACTIVATE(AgreementFrame::OnActivate)
    EVT_COMMAND(wxID_ANY, EVT_COUNTRY_INFO, AgreementFrame::OnCountryInfo)
    EVT_MOUSE_CAPTURE_LOST(AgreementFrame::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

AgreementFrame::AgreementFrame(const wxString& title, Requests requests)
    : KvDownloadFrame(title), m_scroll(1, FromDIP(kTextHeight)) {
    // The controls must exist before any request names this frame as the receiver of its answer.
    // Until CountLines runs, m_scroll holds a single line.
    BuildLayout();
    if (requests == Requests::kNow) {
        StartServerRequests();
    }
    Bind(wxEVT_CLOSE_WINDOW, &AgreementFrame::OnCloseWindow, this);
}

// Each request is handed this frame to answer to; DetachFrame ends that, and must run before the
// frame is left or destroyed.
void AgreementFrame::StartServerRequests() {
    ConfigManager* config = ConfigManager::GetInstance();
    config->RequestCountryInfo(this);
    config->RequestChannelInfoByID(this);
    config->RequestDownloadURL(this);
}

// Normally the page lives until the program ends; one destroyed earlier must not be sent the
// server's late answers.
AgreementFrame::~AgreementFrame() {
    ConfigManager::GetInstance()->DetachFrame(this);
}

// The toolkit counts x from the right edge on a panel laid out right to left, so a position meant
// from the left is mirrored there. The values are unscaled; callers apply FromDIP to the result.
int AgreementFrame::MirrorForPanel(int x, int width) const {
    if (m_mainPanel && m_mainPanel->GetLayoutDirection() == wxLayout_RightToLeft) {
        return MirrorX(x, width);
    }
    return x;
}

void AgreementFrame::BuildLayout() {
    // First, while the display server has little of the page to work through: centring asks
    // it for the work area and waits for the answer.
    Centre(wxBOTH);
    // Must be set before the rest: the side of the close button and scroll bar, the text's style
    // and the tab order all depend on it.
    m_bRtl = IsArabicLanguage(ConfigManager::GetInstance()->GetLanguageCode());
    PlaceCloseButton(m_bRtl);
    CreateAgreementText();

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_mainSizer->Add(column, 0, wxEXPAND);
    column->AddSpacer(FromDIP(56));
    m_pTitleText = new wxStaticText(m_mainPanel, wxID_ANY, Tr("Licensing Agreement"),
                                    FromDIP(wxPoint(300, 56)), FromDIP(wxSize(500, 29)),
                                    wxALIGN_CENTRE | wxST_NO_AUTORESIZE, "staticText");
    m_pTitleText->SetForegroundColour(KvColours::White());
    m_pTitleText->SetFont(
        wxFont(kTitlePoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    column->Add(m_pTitleText, 0, wxEXPAND);
    column->AddSpacer(FromDIP(20));
    // Keeps room in the column for the text and the scroll bar, which are placed by absolute
    // position and are not in the sizer.
    column->AddSpacer(FromDIP(kTextHeight));

    // The bar stands on the side where lines end. Left to right, the text covers 300 to 780 and
    // the bar 790 to 800; right to left, the bar covers 300 to 310 and the text 320 to 800.
    const int barX = MirrorForPanel(m_bRtl ? 300 : 790, kScrollBarWidth);
    m_pScrollBar = new KvScrollBar(m_mainPanel, wxID_ANY, FromDIP(wxPoint(barX, kTextTop)),
                                   FromDIP(wxSize(kScrollBarWidth, kTextHeight)));
    m_pScrollBar->Refresh();
    KvAccessibility::Describe(m_pScrollBar, KvAccessibility::Role::kScrollBar,
                              m_pTitleText->GetLabel());
    m_pScrollBar->Bind(wxEVT_MOUSEWHEEL, &AgreementFrame::OnTextWheel, this);
    m_pScrollBar->Bind(wxEVT_LEFT_DOWN, &AgreementFrame::OnScrollLeftDown, this);
    m_pScrollBar->Bind(wxEVT_LEFT_UP, &AgreementFrame::OnScrollLeftUp, this);
    m_pScrollBar->Bind(wxEVT_MOTION, &AgreementFrame::OnScrollMotion, this);

    column->AddSpacer(FromDIP(20));
    column->AddSpacer(FromDIP(45));
    CreateButtons(column);

    m_scroll.SetPosition(1);
    PlaceCloseButton(m_bRtl);
    // The button row reads the other way in a right-to-left language.
    if (m_bRtl) {
        SetTabOrder(
            {m_pAgreementText, m_pAgreeButton, m_pDisagreeButton, m_pSaveButton, m_pPrintButton});
    } else {
        SetTabOrder(
            {m_pAgreementText, m_pPrintButton, m_pSaveButton, m_pDisagreeButton, m_pAgreeButton});
    }
    m_pAgreeButton->SetFocus();
    // The number of lines depends on how the control wraps the text, so the count waits until the
    // page has been painted once.
    CallAfterFirstPaint([this] { CountLines(); });
}

// Holds one piece of work, and a second call replaces the first. Only OnAgree runs it; leaving by
// refusal or by closing does not.
void AgreementFrame::CallBeforeLeaving(std::function<void()> work) {
    m_beforeLeaving = std::move(work);
}

void AgreementFrame::CreateAgreementText() {
    wxString text = GetAgreementText(ConfigManager::GetInstance()->GetLanguageIndex());
    if (m_bRtl) {
        text = WrapRtlLines(text);
    }
    // The native scroll bar is left out because m_pScrollBar takes its place. The rich control is
    // needed on Windows for the styles and paragraph messages that ApplyAgreementRtlLayout sends.
    long style = wxBORDER_NONE | wxTE_RICH2 | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxTE_WORDWRAP;
    if (m_bRtl) {
        style |= wxTE_RIGHT;
    }
    KV_LOG_DEBUG("Agreement text ctrl create: rtl=%d, textCtrlStyle=%ld", m_bRtl ? 1 : 0, style);
    const int x = MirrorForPanel(m_bRtl ? 320 : 300, kTextWidth);
    m_pAgreementText =
        new wxTextCtrl(m_mainPanel, wxID_ANY, wxEmptyString, FromDIP(wxPoint(x, kTextTop)),
                       FromDIP(wxSize(kTextWidth, kTextHeight)), style, wxDefaultValidator, "text");
    m_pAgreementText->SetEditable(false);
    m_pAgreementText->SetForegroundColour(KvColours::White());
    m_pAgreementText->SetBackgroundColour(KvColours::PanelGrey());
    // The font before the text: a font set later makes the control lay the text out in its
    // default font first and then insert all of it again.
    m_pAgreementText->SetFont(
        wxFont(kTextPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, kTextWeight));
    KvTextView::SetTextAtStart(m_pAgreementText, text);
    KvAccessibility::Describe(m_pAgreementText, KvAccessibility::Role::kText,
                              Tr("Licensing Agreement"));
    // Must follow the text: the alignment is applied to the range of characters already in the
    // control.
    ApplyAgreementRtlLayout();
    m_pAgreementText->Bind(wxEVT_MOUSEWHEEL, &AgreementFrame::OnTextWheel, this);
    // Bound here as well as on the bar, so that a drag goes on when the pointer strays over the
    // text. Both controls start at kTextTop, so their y values mean the same height.
    m_pAgreementText->Bind(wxEVT_MOTION, &AgreementFrame::OnScrollMotion, this);
    // The text's ring is drawn on the panel around it: the native control has no room for it.
    const auto repaintRing = [this](wxFocusEvent& event) {
        // Skipping lets the native control do its own focus work as well.
        event.Skip();
        m_mainPanel->RefreshRect(TextFocusRing());
    };
    m_pAgreementText->Bind(wxEVT_SET_FOCUS, repaintRing);
    m_pAgreementText->Bind(wxEVT_KILL_FOCUS, repaintRing);
    m_mainPanel->Bind(wxEVT_PAINT, &AgreementFrame::OnPanelPaint, this);
}

// Used both to invalidate and to draw, in the panel's coordinates, so a focus change repaints the
// place where the ring is drawn.
wxRect AgreementFrame::TextFocusRing() const {
    return m_pAgreementText->GetRect().Inflate(FromDIP(4));
}

void AgreementFrame::OnPanelPaint(wxPaintEvent& event) {
    event.Skip();
    // Created before the early return on purpose: a paint handler has to make a wxPaintDC even
    // when it draws nothing, or Windows keeps asking for the same area to be painted.
    wxPaintDC dc(m_mainPanel);
    if (!m_pAgreementText || !m_pAgreementText->HasFocus()) {
        return;
    }
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    // Without a graphics context the ring is simply not drawn.
    if (gc) {
        KvControlPaint::DrawFocusRing(*gc, m_mainPanel, TextFocusRing(), KvColours::AccentYellow(),
                                      4);
    }
}

void AgreementFrame::CreateButtons(wxBoxSizer* column) {
    const long style = wxBORDER_NONE;
    m_pPrintButton =
        new KvButton(m_mainPanel, wxID_ANY, Tr("Print"), wxDefaultPosition, wxDefaultSize, style);
    m_pSaveButton =
        new KvButton(m_mainPanel, wxID_ANY, Tr("Save"), wxDefaultPosition, wxDefaultSize, style);
    m_pDisagreeButton = new KvButton(m_mainPanel, wxID_ANY, Tr("Disagree"), wxDefaultPosition,
                                     wxDefaultSize, style);
    m_pAgreeButton =
        new KvButton(m_mainPanel, wxID_ANY, Tr("I Agree"), wxDefaultPosition, wxDefaultSize, style);
    for (KvButton* button : {m_pPrintButton, m_pSaveButton, m_pDisagreeButton, m_pAgreeButton}) {
        // A long translation widens its button; a short one still gets 78 by 30.
        button->SetMinSize(wxSize(std::max(button->GetBestSize().x, FromDIP(kButtonMinWidth)),
                                  FromDIP(kButtonHeight)));
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->SetMinSize(wxSize(FromDIP(527), -1));
    row->Add(m_pPrintButton, 0);
    row->AddSpacer(FromDIP(19));
    row->Add(m_pSaveButton, 0);
    // Takes up the spare width, which keeps Print and Save at one end of the row and the two
    // answers at the other.
    row->AddStretchSpacer(1);
    row->Add(m_pDisagreeButton, 0);
    row->AddSpacer(FromDIP(19));
    row->Add(m_pAgreeButton, 0);
    row->AddSpacer(FromDIP(24));
    column->Add(row, 0, wxEXPAND);

    m_pAgreeButton->SetFaceColour(KvColours::AccentYellow());
    m_pAgreeButton->SetLabelColour(*wxBLACK);

    m_pPrintButton->Bind(wxEVT_BUTTON, &AgreementFrame::OnPrint, this);
    m_pSaveButton->Bind(wxEVT_BUTTON, &AgreementFrame::OnSave, this);
    m_pAgreeButton->Bind(wxEVT_BUTTON, &AgreementFrame::OnAgree, this);
    m_pDisagreeButton->Bind(wxEVT_BUTTON, &AgreementFrame::OnDisagree, this);
}

// Runs for both directions: it sets colour and alignment through the toolkit, then, for a
// right-to-left language only, the native paragraph direction.
void AgreementFrame::ApplyAgreementRtlLayout() {
    if (!m_pAgreementText) {
        return;
    }
    // The control is already read-only at this point. It is made editable while the styles go in,
    // and its former state is put back afterwards.
    const bool editableBefore = m_pAgreementText->IsEditable();
    if (!editableBefore) {
        m_pAgreementText->SetEditable(true);
    }
    wxTextAttr attr;
    // Left even for right-to-left text. On Windows SetNativeRtlParagraphs then sets the final
    // alignment, so it has to come after this style or be overwritten by it.
    attr.SetAlignment(wxTEXT_ALIGNMENT_LEFT);
    attr.SetTextColour(m_pAgreementText->GetForegroundColour());
    const bool setDefaultOk = m_pAgreementText->SetDefaultStyle(attr);
    const long last = m_pAgreementText->GetLastPosition();
    bool setStyleOk = true;
    // Empty text has no range to style and counts as a success.
    if (last > 0) {
        setStyleOk = m_pAgreementText->SetStyle(0, last, attr);
    }
    if (!editableBefore) {
        m_pAgreementText->SetEditable(false);
    }
    bool nativeAlignOk = true;
    if (m_bRtl) {
        nativeAlignOk = SetNativeRtlParagraphs(true);
        // The second attempt is queued only if the first one worked.
        if (nativeAlignOk) {
            // The control lays itself out once more after construction; align again then.
            CallAfter([this] {
                const bool delayedOk = SetNativeRtlParagraphs(true);
                KV_LOG_DEBUG("Agreement RTL delayed native align: rtl=%d, delayedNativeAlignOk=%d",
                             m_bRtl ? 1 : 0, delayedOk ? 1 : 0);
                m_pAgreementText->Refresh();
            });
        }
    }
    KV_LOG_DEBUG(
        "Agreement RTL layout apply: rtl=%d, styleFlag=%ld, editableBefore=%d, textLen=%ld, "
        "setDefaultOk=%d, setStyleOk=%d, nativeAlignOk=%d",
        m_bRtl ? 1 : 0, m_pAgreementText->GetWindowStyleFlag(), editableBefore ? 1 : 0, last,
        setDefaultOk ? 1 : 0, setStyleOk ? 1 : 0, nativeAlignOk ? 1 : 0);
    m_pAgreementText->Refresh();
}

#ifdef __WXMSW__

// Works in two steps: the window's reading order through its extended style, then direction and
// alignment of every paragraph through a rich edit message. The result tells only whether the
// message succeeded.
bool AgreementFrame::SetNativeRtlParagraphs(bool rtl) {
    if (!m_pAgreementText) {
        return false;
    }
    HWND hwnd = static_cast<HWND>(m_pAgreementText->GetHWND());
    if (!hwnd) {
        return false;
    }
    const LONG_PTR before = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    const LONG_PTR after = rtl ? (before | WS_EX_RTLREADING) : (before & ~WS_EX_RTLREADING);
    // Windows keeps some window data cached, so a changed style takes effect only after the
    // SetWindowPos call with SWP_FRAMECHANGED; the other flags keep size, place, stacking and
    // activation as they are.
    if (after != before) {
        ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, after);
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    KV_LOG_DEBUG("Agreement WinExStyle: rtl=%d, exStyleBefore=0x%lx, exStyleAfter=0x%lx",
                 rtl ? 1 : 0, static_cast<unsigned long>(before),
                 static_cast<unsigned long>(after));
    PARAFORMAT2 format = {};
    format.cbSize = sizeof(format);
    // Only the attributes named in the mask are applied; the paragraphs keep all their others.
    format.dwMask = PFM_ALIGNMENT | PFM_RTLPARA;
    format.wAlignment = rtl ? PFA_RIGHT : PFA_LEFT;
    format.wEffects = rtl ? PFE_RTLPARA : 0;
    CHARRANGE saved = {};
    ::SendMessageW(hwnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    // The format message acts on the selection, and 0 to -1 selects the whole text. The earlier
    // selection is saved before this and put back afterwards, so the user does not lose it.
    CHARRANGE all = {0, -1};
    ::SendMessageW(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    const bool ok =
        ::SendMessageW(hwnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)) != 0;
    ::SendMessageW(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    return ok;
}

#else

// GTK has no paragraph messages: the text view's own direction and an alignment over the whole
// text give the same right-to-left paragraphs. GTK reads "left" and "right" from each
// paragraph's own direction, and every line U+202B opens is right-to-left, so there "left" is
// the paragraph's start, drawn flush with the right edge ("right" would draw it on the left).
bool AgreementFrame::SetNativeRtlParagraphs(bool rtl) {
    if (!m_pAgreementText) {
        return false;
    }
    m_pAgreementText->SetLayoutDirection(rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight);
    wxTextAttr attr;
    attr.SetAlignment(wxTEXT_ALIGNMENT_LEFT);
    const long last = m_pAgreementText->GetLastPosition();
    // Empty text has nothing to align and counts as done.
    return last <= 0 || m_pAgreementText->SetStyle(0, last, attr);
}

#endif

void AgreementFrame::SetupScrollBar(int lines) {
    // Must be read before m_scroll is replaced, since the new object knows only the line count and
    // the height. Carrying it over keeps the reader's place when the text is counted again.
    const int position = m_scroll.GetPosition();
    m_scroll = AgreementScroll(lines, FromDIP(kTextHeight));
    m_scroll.SetPosition(position);
    m_pScrollBar->SetThumbLength(m_scroll.GetThumbLength());
    DescribeScrollValue();
}

void AgreementFrame::CountLines() {
    SetupScrollBar(KvTextView::GetDisplayLineCount(m_pAgreementText));
}

// The text wraps anew at the new width and the thumb is measured in device pixels.
void AgreementFrame::AfterScaleChange() {
    CallAfter([this] { CountLines(); });
}

void AgreementFrame::ScrollText(int lines) {
    KvTextView::ScrollDisplayLines(m_pAgreementText, lines);
}

void AgreementFrame::UpdateThumb() {
    m_pScrollBar->SetThumbTop(m_scroll.GetThumbTopForPosition());
    DescribeScrollValue();
}

// In the scroll's own lines, as the thumb shows them.
void AgreementFrame::DescribeScrollValue() {
    KvAccessibility::SetValue(m_pScrollBar, m_scroll.GetPosition(), m_scroll.GetLineCount());
}

// Page keys, Home and End scroll wherever the focus is. The arrows scroll only while the text has
// it; elsewhere they give zero lines, and the false result tells the caller that the key was not
// used.
bool AgreementFrame::ScrollByKey(int keyCode) {
    const bool inText = FindFocus() == m_pAgreementText;
    int lines = 0;
    switch (keyCode) {
        case WXK_PAGEDOWN:
            lines = AgreementScroll::kLinesPerPage;
            break;
        case WXK_PAGEUP:
            lines = -AgreementScroll::kLinesPerPage;
            break;
        case WXK_END:
            lines = m_scroll.GetLineCount();
            break;
        case WXK_HOME:
            lines = -m_scroll.GetLineCount();
            break;
        case WXK_DOWN:
            lines = inText ? 1 : 0;
            break;
        case WXK_UP:
            lines = inText ? -1 : 0;
            break;
        default:
            break;
    }
    if (lines == 0) {
        return false;
    }
    m_scroll.Jump(lines);
    // The text moves the whole way: it stops at its own ends.
    ScrollText(lines);
    UpdateThumb();
    return true;
}

bool AgreementFrame::OnPageKey(wxKeyEvent& event) {
    // A key held with Shift, Ctrl or Alt is left alone, so Ctrl+End, for one, does not scroll
    // here.
    return !event.HasAnyModifiers() && ScrollByKey(event.GetKeyCode());
}

// Names the agree button while the text has the focus, and null for any other control.
wxButton* AgreementFrame::DefaultButtonFor(wxWindow* focus) {
    return focus == m_pAgreementText ? m_pAgreeButton : nullptr;
}

void AgreementFrame::OnTextWheel(wxMouseEvent& event) {
    // The event is not skipped, so the native control does not scroll a second time for the same
    // turn of the wheel.
    ScrollText(m_scroll.Wheel(event.GetWheelRotation(), event.GetLinesPerAction()));
    UpdateThumb();
}

void AgreementFrame::OnScrollLeftDown(wxMouseEvent& event) {
    // Only notes where the press happened; the motion or release that follows decides whether it
    // was a drag or a click.
    m_scroll.Press(event.GetY());
}

void AgreementFrame::OnScrollLeftUp(wxMouseEvent& event) {
    // Has to be read before Release, which ends the press.
    const bool wasDragging = m_scroll.IsDragging();
    const int lines = m_scroll.Release(event.GetY());
    // A drag has already moved the text in OnScrollMotion, so only a plain click scrolls here.
    if (!wasDragging && lines != 0) {
        ScrollText(lines);
        UpdateThumb();
    }
}

void AgreementFrame::OnScrollMotion(wxMouseEvent& event) {
    // Called for every movement, button down or not; the button's state is passed in so that
    // m_scroll can tell a drag from a passing pointer.
    const int lines = m_scroll.Motion(event.GetY(), event.LeftIsDown());
    if (m_scroll.IsDragging()) {
        ScrollText(lines);
        // During a drag the thumb follows the pointer itself and not the line position, so
        // UpdateThumb is not used: it would make the thumb jump from line to line.
        m_pScrollBar->SetThumbTop(event.GetY());
        DescribeScrollValue();
    }
}

// Moves on to the settings page, unless the application is still running; then a notice is shown
// and this page stays usable.
void AgreementFrame::OnAgree(wxCommandEvent&) {
    if (m_bAgreeBusy) {
        return;
    }
    // A second click that arrives while this one is still being handled, for instance while the
    // notice is up, is dropped.
    m_bAgreeBusy = true;
    // Clears the flag on every way out, the early return included. It refers to a member, so the
    // frame must outlive this handler: it is hidden below, not destroyed.
    struct ClearBusy {
        bool& flag;
        ~ClearBusy() { flag = false; }
    } clearBusy{m_bAgreeBusy};

    if (!FileManager::GetInstance()->GetRunningProcesses().empty()) {
        PageDialogs::ShowNotice(this, Tr("\"Pilvo\" is currently running. Please quit or close "
                                         "the application before trying again."));
        return;
    }
    // Reported only after the check, so a click turned away by the notice is not counted as
    // consent.
    TrackReportManager::GetInstance()->ReportElementClick("agree", "button");
    m_pAgreeButton->Disable();
    // Read while the page is still shown, so that the settings page can open in the same place.
    const wxPoint position = GetPosition();
    if (m_beforeLeaving) {
        // The member is emptied before the work is called, so the work runs once even if it leads
        // back here.
        std::exchange(m_beforeLeaving, nullptr)();
    }
    // From here on the server's answers must not come to the hidden page.
    ConfigManager::GetInstance()->DetachFrame(this);
    Hide();
    auto* setting = new SettingFrame("Pilvo");
    setting->Move(position);
    setting->Show();
}

void AgreementFrame::OnDisagree(wxCommandEvent&) {
    // The click counts even if the user then decides to stay; the screen leave is reported only
    // once quitting is confirmed.
    TrackReportManager::GetInstance()->ReportElementClick("disagree", "button");
    if (PageDialogs::ConfirmQuit(this)) {
        // The idle state comes with -1 for progress and both speeds, which leaves those figures
        // out of the event.
        TrackReportManager::GetInstance()->ReportScreenLeave(kStateIdle, -1, -1.0, -1.0);
        ConfigManager::GetInstance()->DetachFrame(this);
        PageDialogs::RequestAppExit(kExitCancelled);
    }
}

// Shared by the drawn close button and the window's own close event. True means that the user
// confirmed and the exit has been requested.
bool AgreementFrame::QuitFromClose() {
    TrackReportManager::GetInstance()->ReportElementClick("close", "icon");
    if (!PageDialogs::ConfirmQuit(this)) {
        return false;
    }
    TrackReportManager::GetInstance()->ReportScreenLeave(kStateIdle, -1, -1.0, -1.0);
    PageDialogs::RequestAppExit(kExitCancelled);
    return true;
}

void AgreementFrame::OnCloseButtonClicked(wxMouseEvent&) {
    QuitFromClose();
}

void AgreementFrame::OnCloseWindow(wxCloseEvent& event) {
    QuitFromClose();
    // Vetoed whatever the user answered: a confirmed exit goes through RequestAppExit and not
    // through the closing of this window.
    if (event.CanVeto()) {
        event.Veto();
    }
}

void AgreementFrame::OnPrint(wxCommandEvent&) {
    wxLogNull quiet;  // a failed print is silent: the toolkit must not show its own error
    wxPrintDialogData data;
    wxPrinter printer(&data);
    KvPrintout printout(Tr("Licensing Agreement"));
    // The last argument brings up the system's print dialog first, where the user can still
    // cancel.
    printer.Print(this, &printout, true);
}

void AgreementFrame::OnSave(wxCommandEvent&) {
    wxFileDialog dialog(this, wxEmptyString, wxEmptyString, wxEmptyString, "(*.txt)|*.txt",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    const wxString path = PageDialogs::AskPath(dialog);
    // An empty path means that no file was chosen, so nothing is written.
    if (path.empty()) {
        return;
    }
    wxLogNull quiet;  // a file that cannot be written is silent: no toolkit error box
    wxFileOutputStream out(path);
    if (!out.IsOk()) {
        return;
    }
    // The embedded text as it is: the screen copy's direction marks are not part of it.
    const wxString text = GetAgreementText(ConfigManager::GetInstance()->GetLanguageIndex());
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // The length counts UTF-8 bytes, not characters; a text with accented letters has more of the
    // former. No byte order mark is added.
    out.WriteAll(utf8.data(), utf8.length());
    out.Close();
}

void AgreementFrame::OnActivate(wxActivateEvent& event) {
    event.Skip();
    // Only gaining activation repaints the controls; losing it changes nothing here.
    if (!event.GetActive()) {
        return;
    }
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             m_pPrintButton, m_pSaveButton, m_pDisagreeButton, m_pAgreeButton, m_pScrollBar}) {
        // A control that has not been created yet is passed over.
        if (control) {
            control->Refresh(true);
        }
    }
}

// This page shows nothing that depends on the country, so the answer is taken and dropped.
void AgreementFrame::OnCountryInfo(wxCommandEvent&) {}

// The handler has to exist although it only logs: wxWidgets raises an assertion when a window
// loses the mouse capture and does not handle this event.
void AgreementFrame::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
    KV_LOG_DEBUG("AgreementFrame::OnMouseCaptureLost");
}

}  // namespace KvDownloader
