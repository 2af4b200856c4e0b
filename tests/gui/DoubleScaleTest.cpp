// Run by CTest under GDK_SCALE=2 only (see tests/CMakeLists.txt): GTK then draws every
// logical pixel as two device pixels, and the pages must bring pictures that have them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/generic/statbmpg.h>

#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "gui/PageTest.h"
#include "ui/KvButton.h"
#include "ui/SettingFrame.h"

// Last: X11's macros (None, Status...) break the headers above.
#include <gdk/gdkx.h>

using namespace KvDownloader;
using namespace KvTest;

namespace {

// The top-level window's size as the X server has it, in device pixels.
wxSize DeviceSize(wxWindow* page) {
    GdkWindow* window = gtk_widget_get_window(page->GetHandle());
    XWindowAttributes attributes = {};
    XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &attributes);
    return wxSize(attributes.width, attributes.height);
}

}  // namespace

class AtDoubleScale : public PageTest {};

TEST_F(AtDoubleScale, TheSettingPageIsTwiceItsSizeWithDoubleSizePictures) {
    ASSERT_TRUE(ConfigManager::GetInstance()->GetDownloadURL().empty())
        << "the spinner shows only while the address is awaited";
    SettingFrame* page = OpenPage<SettingFrame>(kEnglish);
    ASSERT_EQ(2.0, page->GetContentScaleFactor()) << "run with GDK_SCALE=2";
    EXPECT_EQ(wxSize(826, 576), page->GetSize());
    EXPECT_EQ(wxSize(1652, 1152), DeviceSize(page));

    auto* left =
        dynamic_cast<wxGenericStaticBitmap*>(wxWindow::FindWindowByName("staticBitmap", page));
    ASSERT_NE(nullptr, left);
    EXPECT_EQ(wxSize(275, 576), left->GetSize());
    EXPECT_EQ(wxSize(550, 1152), left->GetBitmap().GetSize());

    // The spinner is drawn 20 pixels wide: 40 device pixels, from its 48-pixel frames.
    ASSERT_TRUE(page->IsWaitingForUrl());
    KvButton* install = page->GetInstallButton();
    ASSERT_TRUE(PumpUntil([install] { return install->GetIcon().IsOk(); }, 5000));
    EXPECT_EQ(wxSize(48, 48), install->GetIcon().GetSize());
    ScreenGrab::Save(ScreenGrab::Of(page), "setting_double_scale");
    page->Destroy();
    PumpEvents(20);
}
