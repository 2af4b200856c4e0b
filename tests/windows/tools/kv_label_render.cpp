// Shows each line of a UTF-8 file as the label of a KvButton in a borderless frame laid out
// right to left, as the pages of a right-to-left language are: one button per row, kRowHeight
// pixels high and the frame's width wide, from the top, in 24-point dialog font, white on the
// button's grey (the frame's grey too, so only the label stands out). Ends once the file named
// by the second argument exists.
#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>

#include <cstdio>

#include "ui/KvButton.h"

namespace {

constexpr int kRowHeight = 48;
constexpr int kWidth = 900;
const wxColour kGrey(92, 97, 105);

class LabelApp : public wxApp {
public:
    bool OnInit() override {
        if (argc != 3) {
            std::fprintf(stderr, "usage: kv_label_render LINES.txt DONE-FILE\n");
            return false;
        }
        m_done = argv[2];
        wxString text;
        wxFFile file(argv[1], "rb");
        if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8)) {
            return false;
        }
        const wxArrayString lines = wxStringTokenize(text, "\n", wxTOKEN_STRTOK);
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "kv_label_render", wxPoint(0, 0),
                        wxSize(kWidth, kRowHeight * static_cast<int>(lines.size())), wxBORDER_NONE);
        auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
        panel->SetLayoutDirection(wxLayout_RightToLeft);
        panel->SetBackgroundColour(kGrey);
        auto* column = new wxBoxSizer(wxVERTICAL);
        wxFont font = *wxNORMAL_FONT;
        font.SetPointSize(24);
        for (const wxString& line : lines) {
            auto* button = new KvDownloader::KvButton(panel, wxID_ANY, line);
            button->SetFont(font);
            button->SetCornerColour(kGrey);
            button->SetFaceColour(kGrey);
            button->SetMinSize(wxSize(kWidth, kRowHeight));
            column->Add(button, 0, wxEXPAND);
        }
        panel->SetSizer(column);
        panel->Layout();
        frame->Show();
        // Measured without the ring a focused button draws around its label.
        panel->SetFocusIgnoringChildren();
        m_timer.Bind(wxEVT_TIMER, [this, frame](wxTimerEvent&) {
            if (wxFileExists(m_done)) {
                m_timer.Stop();
                frame->Destroy();
            }
        });
        m_timer.Start(100);
        return true;
    }

private:
    wxString m_done;
    wxTimer m_timer;
};

}  // namespace

wxIMPLEMENT_APP_CONSOLE(LabelApp);
