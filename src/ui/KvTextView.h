#pragma once

class wxString;
class wxTextCtrl;

namespace KvDownloader {

// Line-wise access to a multi-line text control as the user sees it, after word wrapping.
// The Windows rich edit control counts and scrolls display lines itself; GTK's text view
// counts paragraphs and scrolls by a tenth of a page, so there the lines are walked in the
// view's own layout.
class KvTextView {
public:
    // Display lines of the whole text; at least 1. Meaningful once the control has its size.
    static int GetDisplayLineCount(wxTextCtrl* text);
    // Moves the first visible line by lines (negative: up), clamped to the text.
    static void ScrollDisplayLines(wxTextCtrl* text, int lines);
    // Index of the first visible display line.
    static int GetFirstVisibleLine(wxTextCtrl* text);
    // Replaces the text without a text event and shows it from its start, the cursor there too.
    static void SetTextAtStart(wxTextCtrl* text, const wxString& value);
};

}  // namespace KvDownloader
