/*
 * Runs the installer's welcome page, where the user picks a language and a folder and then goes on
 * to InstallFrame or quits. The constructor builds the controls, checks the disk and, if the
 * package address is not there yet, starts a timer that polls ConfigManager for it. Two conditions
 * govern the install button, enough space and a known address, so the code that handles one also
 * looks at the other. Mouse and keyboard meet in shared methods that open the list, commit a
 * language or choose a folder, and a choice goes into ConfigManager as soon as it is made.
 */
#include "ui/SettingFrame.h"

#include <wx/dirdlg.h>
#include <wx/generic/statbmpg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/KvCommon.h"
#include "base/KvLangManager.h"
#include "base/KvLogger.h"
#include "base/KvTimings.h"
#include "filemanager/ConfigManager.h"
#include "filemanager/FileManager.h"
#include "trackReport/TrackReportManager.h"
#include "ui/InstallFrame.h"
#include "ui/InstallSteps.h"
#include "ui/KvAccessibility.h"
#include "ui/KvButton.h"
#include "ui/KvColours.h"
#include "ui/KvDipLayout.h"
#include "ui/KvListBox.h"
#include "ui/KvResourceImage.h"
#include "ui/KvStaticTextHighFont.h"
#include "ui/KvTextCtrlWithArrow.h"
#include "ui/KvTextFit.h"
#include "ui/PageDialogs.h"
#include "ui/SettingRules.h"

namespace KvDownloader {

namespace {

// Each tick both asks for the address and moves the spinner on by one image, so this sets the pace
// of both.
constexpr int kWaitTickMs = 200;
// The title runs no wider than the boxes below it.
constexpr int kTitleWidth = 501;
// No border, multi-line, read-only, no vertical scroll bar. (The password bit that Windows
// ignores on a multi-line control is left out: GTK refuses it.)
constexpr long kErrorTextStyle = wxBORDER_NONE | wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL;

wxFont LabelFont() {
    return wxFont(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

// The width is in physical pixels; PlaceButtons converts it before handing it to SettingRules.
int LabelWidth(const wxWindow* button) {
    return button->GetTextExtent(button->GetLabel()).x;
}

}  // namespace

// Shared by all frames of this class and never set back: it counts up with each spinner tick, and
// SpinnerFrameFor turns the running count into an image number.
int SettingFrame::s_nSpinnerFrame = 1;

wxBEGIN_EVENT_TABLE(SettingFrame, KvDownloadFrame)
    EVT_ACTIVATE(SettingFrame::OnActivate)
    EVT_MOUSE_CAPTURE_LOST(SettingFrame::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

void SettingFrame::SetDiskSpaceQuery(DiskSpaceQuery query) {
    // The constructor already calls InstallSteps::FolderHasSpace, so a query meant to cover that
    // first check has to be set before a frame is made.
    InstallSteps::SetDiskSpaceQuery(std::move(query));
}

SettingFrame::SettingFrame(const wxString& title) : KvDownloadFrame(title) {
    BuildLayout();
    Bind(wxEVT_CLOSE_WINDOW, &SettingFrame::OnCloseWindow, this);
    TrackReportManager* tracker = TrackReportManager::GetInstance();
    // ReportScreenView is not told which page it reports, so the current screen must be set first.
    tracker->SetCurrentScreen(kPageWelcome);
    tracker->ReportScreenView();
}

SettingFrame::~SettingFrame() {
    // The timer sends its ticks to this frame, so it is stopped before the frame is torn down.
    if (m_pWaitTimer) {
        m_pWaitTimer->Stop();
        m_pWaitTimer.reset();
    }
}

// The order matters. m_bRtl comes first because AddLabelled and CreateButtons read it, the tab
// order needs all the controls, and the disk check writes to both the error text and the install
// button.
void SettingFrame::BuildLayout() {
    ConfigManager* config = ConfigManager::GetInstance();
    // Read once: picking another language later does not turn this page round.
    m_bRtl = IsArabicLanguage(config->GetLanguageCode());
    PlaceCloseButton(m_bRtl);

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_mainSizer->Add(column, 0, wxEXPAND);
    AddLabelled(column);
    CreateButtons();

    Centre(wxBOTH);
    PlaceCloseButton(m_bRtl);
    // The open list comes between the two boxes; the button row reads the other way in a
    // right-to-left language.
    const std::vector<wxWindow*> boxes = {m_pLanguageBox, m_pLanguageList, m_pPathBox,
                                          m_pErrorText};
    std::vector<wxWindow*> stops = boxes;
    if (m_bRtl) {
        stops.insert(stops.end(), {m_pInstallButton, m_pCancelButton});
    } else {
        stops.insert(stops.end(), {m_pCancelButton, m_pInstallButton});
    }
    SetTabOrder(stops);
    m_pInstallButton->SetFocus();

    // Mouse events do not travel from a child window up to its parent, so the image and the panel
    // each need their own binding.
    if (m_leftImage) {
        m_leftImage->Bind(wxEVT_LEFT_DOWN, &SettingFrame::OnBackgroundLeftDown, this);
    }
    m_mainPanel->Bind(wxEVT_LEFT_DOWN, &SettingFrame::OnBackgroundLeftDown, this);

    // The disk check has to come before the wait. It may enable the install button, and
    // SetWaitingForUrl(true) then disables it again until the address arrives.
    CheckDiskSpace(config->GetInstallPath());
    if (config->GetDownloadURL().empty()) {
        SetWaitingForUrl(true);
    }
}

// Fills the column from top to bottom: title, language row, location row, error text. A
// right-to-left language aligns the labels right, widens them and gives the boxes a right border.
// The language list is made here as well but stays out of the sizer, because it has to lie over
// the location row.
void SettingFrame::AddLabelled(wxBoxSizer* column) {
    ConfigManager* config = ConfigManager::GetInstance();
    const long align = m_bRtl ? wxALIGN_RIGHT : 0;
    const int labelWidth = m_bRtl ? 525 : 268;
    const int boxBorder = m_bRtl ? 22 : 0;

    column->AddSpacer(FromDIP(56));
    m_pTitleText = new KvStaticTextHighFont(m_mainPanel, wxID_ANY, Tr("Welcome to Pilvo"),
                                            wxDefaultPosition, wxDefaultSize, align);
    m_pTitleText->SetFont(
        KvTextFit::Fit(wxFont(26, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD),
                       m_pTitleText->GetLabel(), FromDIP(kTitleWidth), m_pTitleText));
    m_pTitleText->SetForegroundColour(KvColours::White());
    m_pTitleText->SetMinSize(FromDIP(wxSize(m_bRtl ? 525 : 285, 50)));
    column->Add(m_pTitleText, 0, wxEXPAND | wxLEFT, 0);
    column->AddSpacer(FromDIP(80));

    m_pLanguageLabel = new KvStaticTextHighFont(
        m_mainPanel, wxID_ANY, Tr("Select the installation language for the software"),
        wxDefaultPosition, wxDefaultSize, wxALIGN_BOTTOM | align);
    m_pLanguageLabel->SetFont(LabelFont());
    m_pLanguageLabel->SetForegroundColour(KvColours::White());
    m_pLanguageLabel->SetMinSize(FromDIP(wxSize(labelWidth, 30)));
    column->Add(m_pLanguageLabel, 0, wxEXPAND | wxLEFT, 0);

    const wxArrayString names = config->GetLanguageNames();
    const int index = config->GetLanguageIndex();
    // The stored index may lie outside the names. The box then starts empty and the list without a
    // selection.
    const bool known = index >= 0 && index < static_cast<int>(names.size());
    m_pLanguageBox =
        new KvTextCtrlWithArrow(m_mainPanel, wxID_ANY, known ? names[index] : "", wxDefaultPosition,
                                wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "text");
    m_pLanguageBox->SetForegroundColour(KvColours::White());
    m_pLanguageBox->SetRightToLeft(m_bRtl);
    m_pLanguageBox->SetMinSize(FromDIP(wxSize(501, 30)));
    column->Add(m_pLanguageBox, 0, wxEXPAND | wxRIGHT, FromDIP(boxBorder));
    m_pLanguageBox->Bind(wxEVT_LEFT_UP, &SettingFrame::OnLanguageBoxClicked, this);
    KvAccessibility::Describe(m_pLanguageBox, KvAccessibility::Role::kComboBox,
                              m_pLanguageLabel->GetLabel());

    // Drops down over the location label and the path box, which hide while it is open.
    m_pLanguageList = new KvListBox(m_mainPanel, wxID_ANY, FromDIP(wxPoint(298, 210 + 5 + 30)),
                                    FromDIP(wxSize(500, 270)), names, wxBORDER_NONE);
    if (known) {
        m_pLanguageList->SetSelection(index);
    }
    m_pLanguageList->SetRightToLeft(m_bRtl);
    m_pLanguageList->Hide();
    // Its fourteen parts cost the first paint 20 ms; the list is closed until then anyway.
    CallAfterFirstPaint([this] { m_pLanguageList->Describe(m_pLanguageLabel->GetLabel()); });
    m_pLanguageList->Bind(wxEVT_LISTBOX, &SettingFrame::OnLanguageSelected, this);
    column->AddSpacer(FromDIP(56));

    m_pLocationLabel = new KvStaticTextHighFont(m_mainPanel, wxID_ANY, Tr("Installation Location"),
                                                wxDefaultPosition, wxDefaultSize,
                                                wxBORDER_NONE | wxALIGN_BOTTOM | align);
    m_pLocationLabel->SetFont(LabelFont());
    m_pLocationLabel->SetForegroundColour(KvColours::White());
    m_pLocationLabel->SetMinSize(FromDIP(wxSize(labelWidth, 30)));
    column->Add(m_pLocationLabel, 0, wxEXPAND | wxLEFT, 0);

    m_pPathBox =
        new KvTextCtrlWithArrow(m_mainPanel, wxID_ANY, config->GetInstallPath(), wxDefaultPosition,
                                wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "text");
    m_pPathBox->SetRightToLeft(m_bRtl);
    m_pPathBox->SetMinSize(FromDIP(wxSize(501, 30)));
    column->Add(m_pPathBox, 0, wxEXPAND | wxRIGHT, FromDIP(boxBorder));
    m_pPathBox->Bind(wxEVT_LEFT_UP, &SettingFrame::OnPathBoxClicked, this);
    KvAccessibility::Describe(m_pPathBox, KvAccessibility::Role::kText,
                              m_pLocationLabel->GetLabel());
    column->AddSpacer(FromDIP(10));

    m_pErrorText = new wxTextCtrl(m_mainPanel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, kErrorTextStyle, wxDefaultValidator, "text");
    m_pErrorText->SetFont(LabelFont());
    m_pErrorText->SetForegroundColour(wxColour(208, 53, 58));
    m_pErrorText->SetBackgroundColour(KvColours::PanelGrey());
    m_pErrorText->SetMinSize(FromDIP(wxSize(501, 40)));
    // A sizer gives hidden windows no room, so the column has no gap here until CheckDiskSpace
    // shows the text.
    m_pErrorText->Hide();
    column->Add(m_pErrorText, 0, wxEXPAND | wxRIGHT, FromDIP(boxBorder));
}

// Creates both buttons at provisional places. The labels can be measured only once the buttons
// exist, so PlaceButtons sets the real rectangles straight afterwards.
void SettingFrame::CreateButtons() {
    m_pInstallButton =
        new KvButton(m_mainPanel, wxID_ANY, Tr("Install"), FromDIP(wxPoint(724, 520)),
                     FromDIP(wxSize(77, 30)), wxBORDER_NONE);
    m_pCancelButton = new KvButton(m_mainPanel, wxID_ANY, Tr("Cancel"), FromDIP(wxPoint(627, 520)),
                                   FromDIP(wxSize(78, 30)), wxBORDER_NONE);
    PlaceButtons();
    m_pInstallButton->SetFaceColour(KvColours::AccentYellow());
    m_pInstallButton->SetLabelColour(*wxBLACK);
    // The icon is the spinner that OnWaitTimer sets while the address is awaited.
    m_pInstallButton->SetIconAfterLabel(m_bRtl);
    m_pInstallButton->Bind(wxEVT_BUTTON, &SettingFrame::OnInstall, this);
    m_pCancelButton->Bind(wxEVT_BUTTON, &SettingFrame::OnCancel, this);
    m_pInstallButton->Refresh();
    m_pCancelButton->Refresh();
}

// Runs once while the page is built and again after each choice of folder. It sets the error text,
// the flag and the button together, so they agree about the same path.
void SettingFrame::CheckDiskSpace(const wxString& path) {
    if (!InstallSteps::FolderHasSpace(path)) {
        m_pErrorText->ChangeValue(Tr("Insufficient disk space"));
        m_pErrorText->Show();
        // Remembered because the address may arrive later: SetWaitingForUrl(false) then decides
        // from this flag without measuring the disk again.
        m_bDiskSpaceOk = false;
        SetInstallEnabled(false);
    } else {
        m_pErrorText->Hide();
        m_bDiskSpaceOk = true;
        SetInstallEnabled(true);
    }
    // Showing or hiding the error text changes what the sizer has to place, and the sizer does not
    // notice that by itself.
    m_mainPanel->Layout();
}

// Grey means too little space. A button that merely waits for the address is disabled too but
// keeps its yellow face, because the colours follow the argument and not the waiting state.
void SettingFrame::SetInstallEnabled(bool enabled) {
    if (enabled) {
        // Without the package address there is nothing to install yet: the end of the wait
        // enables the button.
        m_pInstallButton->Enable(!IsWaitingForUrl());
        m_pInstallButton->SetFaceColour(KvColours::AccentYellow());
        m_pInstallButton->SetLabelColour(*wxBLACK);
    } else {
        m_pInstallButton->Disable();
        m_pInstallButton->SetFaceColour(wxColour(100, 100, 100));
        m_pInstallButton->SetLabelColour(wxColour(200, 200, 200));
    }
    m_pInstallButton->Refresh();
}

void SettingFrame::SetWaitingForUrl(bool waiting) {
    if (waiting) {
        // Created and bound once, then reused. Binding again for a later wait would make each tick
        // call the handler twice.
        if (!m_pWaitTimer) {
            m_pWaitTimer = std::make_unique<wxTimer>(this);
            Bind(wxEVT_TIMER, &SettingFrame::OnWaitTimer, this, m_pWaitTimer->GetId());
        }
        m_pWaitTimer->Start(KvTimings::Ms(kWaitTickMs));
        // The colours are left alone, so a button that CheckDiskSpace has turned grey stays grey
        // during the wait.
        m_pInstallButton->Disable();
        return;
    }
    // Stopped, not deleted: this runs inside the timer's own handler.
    if (m_pWaitTimer) {
        m_pWaitTimer->Stop();
    }
    // Takes the last spinner image off the button, which would otherwise stay there standing
    // still.
    m_pInstallButton->SetIcon(wxNullBitmap);
    // A drive too small for the installation keeps "Install" disabled after the wait too.
    m_pInstallButton->Enable(m_bDiskSpaceOk);
    m_pInstallButton->Refresh();
}

// The row is worked out in device-independent pixels from the labels' widths.
void SettingFrame::PlaceButtons() {
    const wxRect install = SettingRules::InstallButtonRect(ToDIP(LabelWidth(m_pInstallButton)));
    // The cancel button's place is worked out from the finished install rectangle, so install must
    // come first.
    const wxRect cancel =
        SettingRules::CancelButtonRect(ToDIP(LabelWidth(m_pCancelButton)), install);
    // Both rectangles are still in device-independent pixels and are converted back only here,
    // position and size apart.
    m_pInstallButton->SetSize(wxRect(FromDIP(install.GetPosition()), FromDIP(install.GetSize())));
    m_pCancelButton->SetSize(wxRect(FromDIP(cancel.GetPosition()), FromDIP(cancel.GetSize())));
}

// Labels measure anew in the rescaled fonts.
void SettingFrame::AfterScaleChange() {
    PlaceButtons();
}

// A tick has three outcomes, tested in this order: an address has arrived and the wait ends,
// fetching it has failed and the user is told, or the spinner moves on. An address that is there
// wins over a failure that was noted as well.
void SettingFrame::OnWaitTimer(wxTimerEvent&) {
    ConfigManager* config = ConfigManager::GetInstance();
    if (!config->GetDownloadURL().empty()) {
        SetWaitingForUrl(false);
        return;
    }
    if (config->HasDownloadURLFailed()) {
        // The address will never come: waiting on would leave only Quit.
        m_pWaitTimer->Stop();
        // The timer is already stopped at this point, so no further tick can show the message a
        // second time.
        config->ShowDownloadURLFailure(this);
        return;
    }
    const wxString name =
        wxString::Format("images/spinner_%d.png", SettingRules::SpinnerFrameFor(s_nSpinnerFrame));
    m_pInstallButton->SetIcon(
        KvResourceImage::Bitmap(name, KvDipLayout::ArtScale(m_pInstallButton)));
    ++s_nSpinnerFrame;
    m_pInstallButton->Refresh();
}

void SettingFrame::ShowListClosed() {
    // A hidden list must not keep the keys.
    if (FindFocus() == m_pLanguageList) {
        m_pLanguageBox->SetFocus();
    }
    m_pLanguageList->Hide();
    m_pLocationLabel->Show();
    m_pPathBox->Show();
}

void SettingFrame::OnLanguageBoxClicked(wxMouseEvent&) {
    // The box works as a toggle: one click opens the list, the next closes it.
    if (m_pLanguageList->IsShown()) {
        ShowListClosed();
        return;
    }
    OpenList();
}

// Leaves the focus where it is; the keyboard path moves it into the list itself. The list is
// raised because it shares its parent with the controls it covers.
void SettingFrame::OpenList() {
    m_pLanguageList->Show();
    m_pLanguageList->Raise();
    m_pLocationLabel->Hide();
    m_pPathBox->Hide();
}

// Returns true when the key has been used up. With the focus in the open list, the keys go to
// OnListKey; elsewhere only the opening keys count, and only on the language box and the path box.
bool SettingFrame::OnPageKey(wxKeyEvent& event) {
    wxWindow* focus = FindFocus();
    if (focus == m_pLanguageList && m_pLanguageList->IsShown()) {
        return OnListKey(event);
    }
    const int key = event.GetKeyCode();
    // Alt+Down opens, and so do F4, Space, Enter and Down when pressed alone. With another
    // modifier, as in Shift+Space, they are left to the caller.
    const bool opens =
        (event.GetModifiers() == wxMOD_ALT && key == WXK_DOWN) ||
        (!event.HasAnyModifiers() && (key == WXK_F4 || key == WXK_SPACE || key == WXK_RETURN ||
                                      key == WXK_NUMPAD_ENTER || key == WXK_DOWN));
    if (!opens) {
        return false;
    }
    if (focus == m_pLanguageBox) {
        OpenList();
        // From here on the keys reach OnListKey. ShowListClosed hands the focus back to the box.
        m_pLanguageList->SetFocus();
        return true;
    }
    if (focus == m_pPathBox) {
        ChooseInstallFolder();
        return true;
    }
    // An opening key on another control, such as Enter on a button, is not claimed here.
    return false;
}

bool SettingFrame::OnListKey(wxKeyEvent& event) {
    const int count = static_cast<int>(m_pLanguageList->GetItemCount());
    const int selection = m_pLanguageList->GetSelection();
    // A page is one row less than the rows in view, so one row stays visible as a guide: with 9
    // rows showing, the selection moves by 8. It moves by at least 1 even when the list reports no
    // visible rows.
    const int page = std::max(1, static_cast<int>(m_pLanguageList->GetVisibleRowsEnd() -
                                                  m_pLanguageList->GetVisibleRowsBegin()) -
                                     1);
    switch (event.GetKeyCode()) {
        // The new index may run past either end, as SelectInList brings it back into range. With
        // nothing selected the selection is -1, so Down goes to row 0.
        case WXK_DOWN:
            SelectInList(selection + 1);
            return true;
        case WXK_UP:
            SelectInList(selection - 1);
            return true;
        case WXK_PAGEDOWN:
            SelectInList(selection + page);
            return true;
        case WXK_PAGEUP:
            SelectInList(selection - page);
            return true;
        case WXK_HOME:
            SelectInList(0);
            return true;
        case WXK_END:
            SelectInList(count - 1);
            return true;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_SPACE:
            CommitLanguage();
            return true;
        // Tab drops the choice in progress and is used up here, so the focus returns to the
        // language box instead of moving on to the next control.
        case WXK_TAB:
            CloseOpenPart();
            return true;
        default:
            break;
    }
    const wxChar letter = event.GetUnicodeKey();
    if (letter != WXK_NONE && !event.HasAnyModifiers() && wxIsalnum(letter)) {
        const int found = FindByLetter(letter);
        if (found != wxNOT_FOUND) {
            SelectInList(found);
        }
        // A letter or digit that matches no language is used up too, so it does not go on to other
        // key handling.
        return true;
    }
    return false;
}

// Moves the highlight without changing the language in use; that waits for CommitLanguage.
void SettingFrame::SelectInList(int index) {
    const int count = static_cast<int>(m_pLanguageList->GetItemCount());
    // Without this check an empty list would be asked to select row 0, since the clamp below would
    // turn count - 1 = -1 into 0.
    if (count == 0) {
        return;
    }
    // In a list of 14, an index of 20 becomes 13 and an index of -3 becomes 0.
    m_pLanguageList->SetSelection(std::max(0, std::min(index, count - 1)));
    m_pLanguageList->Refresh();
    m_pLanguageList->DescribeItems();
}

// Searches from the row after the selection, wraps round and tries the selected row last, so
// pressing a letter repeatedly walks through the names that begin with it. Case is ignored.
int SettingFrame::FindByLetter(wxUniChar letter) const {
    const int count = static_cast<int>(m_pLanguageList->GetItemCount());
    const int start = m_pLanguageList->GetSelection();
    const wxString wanted = wxString(letter).Upper();
    for (int step = 1; step <= count; ++step) {
        // With 14 rows and row 12 selected, the steps visit 13, 0, 1 and so on, ending at 12.
        // Adding count keeps the sum from going negative when nothing is selected: -1 + 1 + 14
        // gives row 0. An empty list never gets here, so there is no division by zero.
        const int index = (start + step + count) % count;
        if (m_pLanguageList->GetString(index).Upper().StartsWith(wanted)) {
            return index;
        }
    }
    return wxNOT_FOUND;
}

// Closes the list without committing, and returns false when it was not open, so the caller can
// tell whether the key did anything.
bool SettingFrame::CloseOpenPart() {
    if (!m_pLanguageList->IsShown()) {
        return false;
    }
    // Left as it was: the list shows the language in use again when it next opens.
    const int index = ConfigManager::GetInstance()->GetLanguageIndex();
    // When the stored index does not fit the list, the selection stays where the keys left it.
    if (index >= 0 && index < static_cast<int>(m_pLanguageList->GetItemCount())) {
        m_pLanguageList->SetSelection(index);
    }
    ShowListClosed();
    return true;
}

// Only the error text names a default button. The two boxes get none, as OnPageKey gives Enter a
// meaning of its own there.
wxButton* SettingFrame::DefaultButtonFor(wxWindow* focus) {
    return focus == m_pErrorText ? m_pInstallButton : nullptr;
}

void SettingFrame::OnLanguageSelected(wxCommandEvent& event) {
    event.Skip();  // the list tells screen readers the new selection
    CommitLanguage();
}

// Both a click in the list and Enter or Space end here. The choice is stored and saved to file
// before the list closes, while the labels on this page keep their present language.
void SettingFrame::CommitLanguage() {
    m_pLanguageBox->ChangeValue(m_pLanguageList->GetStringSelection());
    m_pLanguageBox->Refresh();
    ConfigManager* config = ConfigManager::GetInstance();
    // The row number is stored as the language index, which works because the list was filled from
    // GetLanguageNames in the same order. Sorting the list would break this.
    config->SetLanguageIndex(m_pLanguageList->GetSelection());
    config->SetConfigToFile();
    ShowListClosed();
}

void SettingFrame::OnBackgroundLeftDown(wxMouseEvent& event) {
    // A click beside the list closes it without changing the language. With the list already
    // closed this has no visible effect.
    ShowListClosed();
    event.Skip();  // the base frame drags the window from here
}

void SettingFrame::OnPathBoxClicked(wxMouseEvent&) {
    ChooseInstallFolder();
}

// Reached by a click on the path box and by its opening keys.
void SettingFrame::ChooseInstallFolder() {
    wxDirDialog dialog(this, wxEmptyString, wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST,
                       wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
    const wxString chosen = PageDialogs::AskPath(dialog);
    // Cancelling leaves the path, the settings and the last disk check as they were.
    if (chosen.empty()) {
        return;
    }
    ConfigManager* config = ConfigManager::GetInstance();
    // The composed folder, not the raw choice, is what gets shown, stored and checked for space,
    // so the three cannot differ.
    const wxString path = SettingRules::ComposeInstallFolder(chosen, config->GetAppName());
    m_pPathBox->ChangeValue(path);
    config->SetInstallPath(path);
    m_pPathBox->Refresh();
    CheckDiskSpace(path);
}

void SettingFrame::OnInstall(wxCommandEvent& event) {
    // This looks at the drive the installer itself runs from, whereas CheckDiskSpace looks at the
    // folder chosen for the installation. Either one can be full while the other has room.
    if (!InstallSteps::ExecutableDriveHasSpace()) {
        const wxString message = SettingRules::DiskSpaceNotice(
            Tr("Disk space is insufficient. Please move the package pilvo%packname1 to another "
               "disk and then download it again."),
            ConfigManager::GetExecutableName());
        // The program ends only if the notice is closed with OK; closed in another way, it leaves
        // the page open.
        if (PageDialogs::ShowNotice(this, message)) {
            PageDialogs::RequestAppExit(kExitDiskSpace);
        }
        event.Skip();
        return;
    }
    TrackReportManager::GetInstance()->ReportElementClick("install", "button");
    // Keeps a second click from creating another InstallFrame.
    m_pInstallButton->Disable();
    // Comes before the next frame is made, so that a language picked on this page can take effect
    // in its texts.
    KvLangManager::GetInstance()->Reload();
    const wxPoint position = GetPosition();
    auto* install = new InstallFrame("Pilvo");
    // The new frame takes this one's place on the screen and is shown before this one hides, so
    // the two look like a single window changing page.
    install->Move(position);
    install->Show();
    Hide();
}

void SettingFrame::ConfirmQuit(const char* featureName, const char* elementType) {
    TrackReportManager* tracker = TrackReportManager::GetInstance();
    // The click is reported before the question is asked, so it is recorded even when the user
    // decides to stay. Leaving the screen is reported only after a confirmed quit, and before the
    // exit is requested.
    tracker->ReportElementClick(featureName, elementType);
    if (PageDialogs::ConfirmQuit(this)) {
        tracker->ReportScreenLeave(kStateIdle, -1, -1.0, -1.0);
        PageDialogs::RequestAppExit(kExitCancelled);
    }
}

void SettingFrame::OnCancel(wxCommandEvent&) {
    ConfirmQuit("cancel", "button");
}

void SettingFrame::OnCloseButtonClicked(wxMouseEvent&) {
    ConfirmQuit("close", "icon");
}

void SettingFrame::OnCloseWindow(wxCloseEvent& event) {
    ConfirmQuit("close", "icon");
    // The close is refused even after a confirmed quit: RequestAppExit ends the main loop, and the
    // window goes with the program rather than through this event.
    if (event.CanVeto()) {
        event.Veto();
    }
}

void SettingFrame::OnActivate(wxActivateEvent& event) {
    // Lets the base class and the toolkit do their own handling of the activation as well.
    event.Skip();
    if (event.GetActive()) {
        m_pInstallButton->Refresh(true);
        m_pCancelButton->Refresh(true);
    }
}

void SettingFrame::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
    // wxWidgets raises an assertion when a window loses a mouse capture it held and has no handler
    // for this event, so the handler has to stay although it only logs.
    KV_LOG_DEBUG("SettingFrame::OnMouseCaptureLost");
}

}  // namespace KvDownloader
