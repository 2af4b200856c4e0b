#pragma once

#include <wx/timer.h>

#include <functional>
#include <memory>

#include <wx/panel.h>

#include "ui/KvDownloadFrame.h"

class wxTextCtrl;

namespace KvDownloader {

class KvButton;
class KvListBox;
class KvStaticTextHighFont;
class KvTextCtrlWithArrow;

// The second page: the installation language and folder, the disk-space check, and "Install",
// which waits with a spinner until the vendor API has given the package address.
class SettingFrame : public KvDownloadFrame {
public:
    explicit SettingFrame(const wxString& title);
    ~SettingFrame() override;

    // How free space is asked: FileManager's HasEnoughDiskSpace unless a test sets another.
    using DiskSpaceQuery = std::function<bool(const wxString& path, int neededMiB)>;
    static void SetDiskSpaceQuery(DiskSpaceQuery query);

    // For tests and the screenshots: the page's controls.
    wxWindow* GetCloseButton() const { return m_closeButton; }
    KvStaticTextHighFont* GetTitleText() const { return m_pTitleText; }
    KvStaticTextHighFont* GetLanguageLabel() const { return m_pLanguageLabel; }
    KvStaticTextHighFont* GetLocationLabel() const { return m_pLocationLabel; }
    KvTextCtrlWithArrow* GetLanguageBox() const { return m_pLanguageBox; }
    KvTextCtrlWithArrow* GetPathBox() const { return m_pPathBox; }
    KvListBox* GetLanguageList() const { return m_pLanguageList; }
    wxTextCtrl* GetErrorText() const { return m_pErrorText; }
    KvButton* GetInstallButton() const { return m_pInstallButton; }
    KvButton* GetCancelButton() const { return m_pCancelButton; }
    bool IsWaitingForUrl() const { return m_pWaitTimer && m_pWaitTimer->IsRunning(); }

protected:
    void OnCloseButtonClicked(wxMouseEvent& event) override;
    void AfterScaleChange() override;
    bool OnPageKey(wxKeyEvent& event) override;
    bool CloseOpenPart() override;
    wxButton* DefaultButtonFor(wxWindow* focus) override;

private:
    void BuildLayout();
    void AddLabelled(wxBoxSizer* column);
    void CreateButtons();
    void PlaceButtons();

    void CheckDiskSpace(const wxString& path);
    void SetInstallEnabled(bool enabled);
    void SetWaitingForUrl(bool waiting);
    void ShowListClosed();
    void OpenList();
    // Takes the list's selection as the language.
    void CommitLanguage();
    // Keys in the open list: arrows, Page Up/Down, Home, End and typed letters move the
    // selection; Return and Space take it; Tab leaves it as it was.
    bool OnListKey(wxKeyEvent& event);
    void SelectInList(int index);
    // The next item after the selection whose name starts with the letter, or wxNOT_FOUND.
    int FindByLetter(wxUniChar letter) const;
    void ChooseInstallFolder();

    void OnWaitTimer(wxTimerEvent& event);
    void OnLanguageBoxClicked(wxMouseEvent& event);
    void OnLanguageSelected(wxCommandEvent& event);
    void OnBackgroundLeftDown(wxMouseEvent& event);
    void OnPathBoxClicked(wxMouseEvent& event);
    void OnInstall(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    // The quit confirmation after the telemetry click of the caller.
    void ConfirmQuit(const char* featureName, const char* elementType);

    bool m_bRtl = false;
    bool m_bDiskSpaceOk = true;
    KvStaticTextHighFont* m_pTitleText = nullptr;
    KvStaticTextHighFont* m_pLanguageLabel = nullptr;
    KvTextCtrlWithArrow* m_pLanguageBox = nullptr;
    KvListBox* m_pLanguageList = nullptr;
    KvStaticTextHighFont* m_pLocationLabel = nullptr;
    KvTextCtrlWithArrow* m_pPathBox = nullptr;
    wxTextCtrl* m_pErrorText = nullptr;
    KvButton* m_pInstallButton = nullptr;
    KvButton* m_pCancelButton = nullptr;
    std::unique_ptr<wxTimer> m_pWaitTimer;

    // The spinner picture shown next; shared by every setting page of the process.
    static int s_nSpinnerFrame;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
