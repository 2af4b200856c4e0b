#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/file.h>
#include <wx/modalhook.h>

#include "base/KvToolkitLog.h"
#include "common/LogWatch.h"
#include "common/TempFolder.h"
#include "common/TestMain.h"

namespace {

// Counts the modal dialogs that would have been shown, and closes each at once.
class DialogCounter : public wxModalDialogHook {
public:
    DialogCounter() { Register(); }
    ~DialogCounter() override { Unregister(); }
    int shown = 0;

protected:
    int Enter(wxDialog*) override {
        ++shown;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// A failed file call of the toolkit (as on a full disk) reaches our log, never a window.
TEST(KvToolkitLog, ToolkitErrorsGoToOurLogAndNeverToADialog) {
    KvTest::TempFolder folder;
    wxLog* const before = wxLog::GetActiveTarget();
    KvDownloader::KvToolkitLog::Install();
    KvTest::LogWatch log;
    DialogCounter dialogs;
    {
        wxFile file;
        EXPECT_FALSE(file.Open(folder / "missing/folder/file", wxFile::write));
    }
    wxLog::FlushActive();
    KvTest::PumpEvents(100);
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_EQ(log.Count("[ERROR] toolkit: "), 1) << log.Text();
    EXPECT_NE(before, wxLog::GetActiveTarget());
}

}  // namespace
