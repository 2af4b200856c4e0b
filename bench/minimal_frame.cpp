// The yardstick of the start-up benchmark: the least a toolkit program does to show a frame
// of the installer's size and title. Nothing is loaded, drawn or sent.

#include <wx/app.h>
#include <wx/frame.h>

namespace {

class MinimalFrameApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Pilvo", wxDefaultPosition, wxSize(826, 576));
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(MinimalFrameApp);
