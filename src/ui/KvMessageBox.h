#pragma once

#include <wx/dialog.h>

class wxFont;
class wxSizer;

namespace KvDownloader {

class KvButton;

// The installer's only dialog: a borderless white box 260 pixels wide with the dialog icon,
// an optional bold title, an optional message and a Continue/Exit pair or a single OK. The
// caller shows it modally: Continue and OK end it with wxID_OK (5100), Exit with wxID_CANCEL
// (5101).
class KvMessageBox : public wxDialog {
public:
    // Button sets, as callers pass them.
    static constexpr int kButtonsContinueExit = 0;
    static constexpr int kButtonsOk = 2;

    // message and title are already translated; either may be empty. buttonSet is only read.
    KvMessageBox(wxWindow* parent, const wxString& message, const wxString& title,
                 const int* buttonSet);

    // The text with line feeds so that no line is wider than width in font: a line breaks at
    // its last blank (which becomes the line feed) or, in Chinese and Japanese, at the last
    // place between two characters where those languages allow a break, whichever comes later;
    // between any two characters when it has neither.
    wxString WrapText(const wxString& text, int width, const wxFont& font);

    // The box's height for contents of the given height: 200 to 600, and at most 0.8 times the
    // display's height.
    static int BoxHeight(int contentHeight, int displayHeight);

private:
    void AddText(wxSizer* column, const wxString& label, const wxFont& font, int spaceAfter);
    KvButton* AddButton(wxSizer* row, const wxString& englishLabel, int width, bool primary,
                        int result);
    void OnPaint(wxPaintEvent& event);
    // Return presses the focused button; Escape ends the box with the safe result.
    void OnCharHook(wxKeyEvent& event);
    void FocusSafeButton();

    // Continue, or OK: the choice that changes nothing, and where the focus starts.
    KvButton* m_safeButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace KvDownloader
