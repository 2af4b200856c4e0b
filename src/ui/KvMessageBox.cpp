/*
 * Builds the whole dialog in the constructor: a vertical sizer stacks icon, title, message and
 * buttons, then the height is limited and the box centred. Texts go through WrapText before they
 * become labels, so the sizer knows their number of lines when it works out the height. Each
 * button ends the modal loop with the result given to AddButton, and the one remembered as safe
 * takes the focus when the box shows.
 */
#include "ui/KvMessageBox.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/generic/statbmpg.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "base/KvLangManager.h"
#include "filemanager/ConfigManager.h"
#include "ui/KvAccessibility.h"
#include "ui/KvButton.h"
#include "ui/KvControlPaint.h"
#include "ui/KvDipLayout.h"
#include "ui/KvLabelFit.h"
#include "ui/KvResourceImage.h"
#include "ui/LineBreak.h"

namespace KvDownloader {

namespace {
constexpr int kBoxWidth = 260;
constexpr int kWrapWidth = 228;
constexpr int kMargin = 16;
constexpr int kMinHeight = 200;
constexpr int kMaxHeight = 600;
constexpr int kIconSize = 64;
const wxColour kDialogColour(255, 255, 255, 216);
const wxColour kPrimaryFace(0, 122, 255);
const wxColour kExitFace(200, 200, 200);

bool IsBlank(wxUniChar c) {
    return c == ' ' || c == '\t';
}
}  // namespace

wxBEGIN_EVENT_TABLE(KvMessageBox, wxDialog)
    EVT_PAINT(KvMessageBox::OnPaint)
wxEND_EVENT_TABLE()

KvMessageBox::KvMessageBox(wxWindow* parent, const wxString& message, const wxString& title,
                           const int* buttonSet)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition,
               wxSize(wxWindow::FromDIP(kBoxWidth, parent), wxDefaultCoord), wxBORDER_NONE,
               "dialog") {
    const bool arabic = IsArabicLanguage(ConfigManager::GetInstance()->GetLanguageCode());
    // With this style the toolkit does not erase the background, so OnPaint has to cover the whole
    // client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(kDialogColour);
    SetDoubleBuffered(true);

    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    const wxFont font = GetFont();
    wxFont bold = font;
    bold.SetWeight(wxFONTWEIGHT_BOLD);

    const int margin = FromDIP(kMargin);
    column->AddSpacer(margin);
    // At the size it is drawn, and saying so, so the control does not stretch it again.
    const double scale = KvDipLayout::ArtScale(this);
    const wxImage icon = KvResourceImage::Image(
        "images/dialog_icon.png", KvDipLayout::ArtSize(this, wxSize(kIconSize, kIconSize)));
    // Without the picture the box is still built, just with no icon.
    if (icon.IsOk()) {
        auto* picture = new wxGenericStaticBitmap(
            this, wxID_ANY, wxBitmap(icon, wxBITMAP_SCREEN_DEPTH, scale), wxDefaultPosition,
            FromDIP(wxSize(kIconSize, kIconSize)), 0, "staticBitmap");
        picture->SetScaleMode(wxStaticBitmapBase::Scale_AspectFit);
        column->Add(picture, 0, wxALIGN_CENTER_HORIZONTAL);
    }
    column->AddSpacer(margin);
    const int wrapWidth = FromDIP(kWrapWidth);
    if (!title.empty()) {
        // Measured in the bold font it is drawn in; widths taken from the normal font would let
        // lines run too wide.
        AddText(column, WrapText(title, wrapWidth, bold), bold, margin);
    }
    if (!message.empty()) {
        AddText(column, WrapText(message, wrapWidth, font), font, FromDIP(8));
    }
    column->AddSpacer(margin);

    // A null pointer or an unknown value gives a box with no buttons. The safe button then stays
    // null: Escape still ends the modal box, but Return does nothing.
    const int set = buttonSet ? *buttonSet : -1;
    if (set == kButtonsContinueExit) {
        // The row fills the box exactly: 16 + 110 + 8 + 110 + 16 = 260.
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        column->Add(row, 0, wxEXPAND);
        row->AddSpacer(margin);
        // The pair reads Exit, Continue; right-to-left languages read it the other way.
        const bool continueFirst = arabic;
        KvButton* first = AddButton(row, continueFirst ? "Continue" : "Exit", FromDIP(110),
                                    continueFirst, continueFirst ? wxID_OK : wxID_CANCEL);
        row->AddSpacer(FromDIP(8));
        KvButton* second = AddButton(row, continueFirst ? "Exit" : "Continue", FromDIP(110),
                                     !continueFirst, continueFirst ? wxID_CANCEL : wxID_OK);
        // In either order this is the button that returns wxID_OK.
        m_safeButton = continueFirst ? first : second;
        row->AddSpacer(margin);
    } else if (set == kButtonsOk) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        column->Add(row, 0, wxEXPAND);
        row->AddSpacer(margin);
        // One button takes the full text width: 16 + 228 + 16 = 260.
        m_safeButton = AddButton(row, "OK", wrapWidth, true, wxID_OK);
        row->AddSpacer(margin);
    }
    column->AddSpacer(margin);
    column->Layout();

    SetMinSize(FromDIP(wxSize(kBoxWidth, kMinHeight)));
    SetMaxSize(FromDIP(wxSize(kBoxWidth, kMaxHeight)));
    Fit();
    // BoxHeight's limits are in display-independent units, so both heights are converted before
    // the call and the result is turned back into pixels.
    const int height =
        FromDIP(BoxHeight(ToDIP(GetSize().y), ToDIP(wxDisplay(this).GetGeometry().GetHeight())));
    if (height != GetSize().y) {
        SetSize(FromDIP(kBoxWidth), height);
    }
    // Centring uses the current size, so it comes after the final height is set.
    Centre(wxBOTH);
    KvLabelFit::LogClipped(this);
    KvAccessibility::DescribeLabels(this);

    Bind(wxEVT_CHAR_HOOK, &KvMessageBox::OnCharHook, this);
    // The port focuses the first button when the box shows, and in a left-to-right language
    // that is Exit: a stray Return would end the installation.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) {
            FocusSafeButton();
            // The second call waits in the event queue until showing is over, so it wins over a
            // focus set in the meantime.
            CallAfter([this] { FocusSafeButton(); });
        }
    });
}

void KvMessageBox::FocusSafeButton() {
    if (m_safeButton) {
        m_safeButton->SetFocus();
    }
}

// The hook sees keys before the focused control does. Plain Escape and Return end here, so a
// button does not get the same key again; other keys, and combinations such as Alt+F4 or
// Shift+Return, are skipped on to normal handling.
void KvMessageBox::OnCharHook(wxKeyEvent& event) {
    if (event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
        case WXK_ESCAPE:
            if (IsModal()) {
                EndModal(wxID_OK);
            }
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            if (auto* button = dynamic_cast<wxButton*>(FindFocus())) {
                // The click goes through the handler bound in AddButton, so Return on Exit ends
                // the box with wxID_CANCEL and not with the safe result.
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->ProcessWindowEvent(click);
            } else if (m_safeButton && IsModal()) {
                EndModal(wxID_OK);
            }
            return;
        default:
            event.Skip();
    }
}

void KvMessageBox::AddText(wxSizer* column, const wxString& label, const wxFont& font,
                           int spaceAfter) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND);
    row->AddSpacer(FromDIP(kMargin));
    auto* text =
        new wxStaticText(this, wxID_ANY, label, wxDefaultPosition,
                         wxSize(FromDIP(kWrapWidth), wxDefaultCoord), wxALIGN_CENTRE, "staticText");
    text->SetFont(font);
    text->SetLabel(label);
    // Line feeds from WrapText stay; this breaks further only where the control itself measures a
    // line as too wide.
    text->Wrap(FromDIP(kWrapWidth));
    text->SetBackgroundColour(kDialogColour);
    text->SetForegroundColour(*wxBLACK);
    // The texts never take the focus (no caret, no selection).
    text->Bind(wxEVT_SET_FOCUS, [](wxFocusEvent&) {});
    row->Add(text, 1, wxEXPAND);
    row->AddSpacer(FromDIP(kMargin));
    column->AddSpacer(spaceAfter);
}

// englishLabel is the key for the translation lookup, not necessarily the wording shown. width is
// in pixels, already scaled by the caller.
KvButton* KvMessageBox::AddButton(wxSizer* row, const wxString& englishLabel, int width,
                                  bool primary, int result) {
    auto* button = new KvButton(this, wxID_ANY, KvLangManager::GetInstance()->GetText(englishLabel),
                                wxDefaultPosition, wxSize(width, FromDIP(28)), wxBORDER_NONE);
    button->SetCornerColour(kDialogColour);
    button->SetCornerRadius(5);
    button->SetFaceColour(primary ? kPrimaryFace : kExitFace);
    button->SetLabelColour(primary ? *wxWHITE : *wxBLACK);
    button->Refresh();
    button->Bind(wxEVT_BUTTON, [this, result](wxCommandEvent&) { EndModal(result); });
    row->Add(button, 0, wxALIGN_CENTER);
    return button;
}

// The display limit is applied last and wins even over the minimum: content 700 on a display 600
// high gives 600, then 480, while content 100 on a display 200 high gives 200, then 160.
int KvMessageBox::BoxHeight(int contentHeight, int displayHeight) {
    int height = std::max(kMinHeight, std::min(contentHeight, kMaxHeight));
    if (height > 0.8 * displayHeight) {
        height = static_cast<int>(0.8 * displayHeight);
    }
    return height;
}

// Builds the result character by character and, when the next one would overflow, breaks the line
// at an earlier place. With width 5 and characters 1 wide, "ab cde" overflows at the e: the blank
// at index 2 becomes the line feed, "cd" is carried over with width 2, and the e joins it. Widths
// are summed per character, so kerning is not counted.
wxString KvMessageBox::WrapText(const wxString& text, int width, const wxFont& font) {
    if (text.empty()) {
        return text;
    }
    wxClientDC dc(this);
    dc.SetFont(font);
    const auto widthOf = [&dc](wxUniChar c) { return dc.GetTextExtent(wxString(c)).x; };
    wxString result;
    int lineWidth = 0;
    size_t lineStart = 0;
    long lastBlank = -1;  // the line's last blank, which a break turns into the line feed
    long lastGap = -1;    // where the line may break between two characters without a blank
    for (const wxUniChar c : text) {
        if (c == '\n') {
            result += '\n';
            lineWidth = 0;
            lineStart = result.length();
            lastBlank = lastGap = -1;
            continue;
        }
        // The length check keeps Last() off an empty string and off the line feed that ended the
        // previous line.
        if (result.length() > lineStart && CanBreakBetween(result.Last(), c)) {
            lastGap = static_cast<long>(result.length());
        }
        const int w = widthOf(c);
        // A character wider than the whole width still goes on an empty line, with no blank line
        // put before it.
        if (lineWidth + w > width && lineWidth > 0) {
            if (lastGap > lastBlank) {
                result.insert(lastGap, 1, '\n');
                lineStart = lastGap + 1;
            } else if (lastBlank >= static_cast<long>(lineStart)) {
                result[lastBlank] = '\n';
                lineStart = lastBlank + 1;
            } else {
                result += '\n';
                lineStart = result.length();
            }
            lineWidth = 0;
            // What follows the break has moved to the new line, so its width is counted again.
            for (size_t i = lineStart; i < result.length(); ++i) {
                lineWidth += widthOf(result[i]);
            }
            // Nothing is lost by forgetting both: the break was made at the later of them, so the
            // carried text holds neither.
            lastBlank = lastGap = -1;
        }
        result += c;
        lineWidth += w;
        if (IsBlank(c)) {
            lastBlank = static_cast<long>(result.length()) - 1;
        }
    }
    return result;
}

void KvMessageBox::OnPaint(wxPaintEvent&) {
    const wxSize size = GetClientSize();
    KvControlPaint::PaintBuffered(this, [size](wxGraphicsContext& gc) {
        gc.SetBrush(wxBrush(wxColour(255, 255, 255, 255)));
        wxGraphicsPath path = gc.CreatePath();
        path.AddRectangle(0, 0, size.x, size.y);
        gc.DrawPath(path, wxODDEVEN_RULE);
    });
}

}  // namespace KvDownloader
