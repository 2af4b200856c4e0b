#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/textctrl.h>

#include <thread>
#include <vector>

#include "gui/TestFrame.h"
#include "ui/KvFontWarmUp.h"

using KvDownloader::KvFontWarmUp;

namespace {

std::vector<KvFontWarmUp::Font> PageFonts() {
    return {{0, wxFONTWEIGHT_NORMAL, "Print Save Disagree"},
            {10, wxFONTWEIGHT_THIN, "Please read this agreement carefully."},
            {18, wxFONTWEIGHT_NORMAL, "Licensing Agreement"}};
}

// As at start-up: the fonts are loaded on a thread of their own.
void LoadOnWorker() {
    std::thread worker([] { KvFontWarmUp::Load(&PageFonts); });
    worker.join();
}

PangoFontMap* FontMapOf(wxTextCtrl* text) {
    return pango_context_get_font_map(gtk_widget_get_pango_context(text->GetConnectWidget()));
}

}  // namespace

// The display's settings are read before the first window, as at start-up; GTK turns them
// into the screen's rendering options only with that window. The fonts match those options,
// become the GUI thread's, and the next text control lays its text out with them.
TEST(FontWarmUpTest, TheGuiThreadTakesUpFontsLoadedForItsScreen) {
    KvFontWarmUp::Prepare();
    LoadOnWorker();
    KvTest::TestFrame frame;
    PangoFontMap* before = pango_cairo_font_map_get_default();

    ASSERT_TRUE(KvFontWarmUp::Adopt());
    PangoFontMap* loaded = pango_cairo_font_map_get_default();
    EXPECT_NE(before, loaded);
    auto* text = new wxTextCtrl(frame.Panel(), wxID_ANY, "Please read this agreement carefully.",
                                wxPoint(0, 0), wxSize(300, 100), wxTE_MULTILINE);
    EXPECT_EQ(loaded, FontMapOf(text));
    EXPECT_FALSE(KvFontWarmUp::Adopt());  // taken once
}

// A page that comes before the worker is done loads its fonts itself, and the late map is
// not taken up afterwards.
TEST(FontWarmUpTest, FontsLoadedTooLateAreNotTakenUp) {
    KvFontWarmUp::Prepare();
    KvTest::TestFrame frame;
    PangoFontMap* before = pango_cairo_font_map_get_default();

    EXPECT_FALSE(KvFontWarmUp::Adopt());
    LoadOnWorker();
    EXPECT_FALSE(KvFontWarmUp::Adopt());
    EXPECT_EQ(before, pango_cairo_font_map_get_default());
}

// Fonts rendered with other options than the screen's would never be used: they are dropped.
TEST(FontWarmUpTest, FontsLoadedForOtherRenderingOptionsAreDropped) {
    KvFontWarmUp::Prepare();
    LoadOnWorker();
    KvTest::TestFrame frame;
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_NE(nullptr, gdk_screen_get_font_options(screen));
    cairo_font_options_t* other = cairo_font_options_copy(gdk_screen_get_font_options(screen));
    cairo_font_options_set_antialias(other,
                                     cairo_font_options_get_antialias(other) == CAIRO_ANTIALIAS_NONE
                                         ? CAIRO_ANTIALIAS_GRAY
                                         : CAIRO_ANTIALIAS_NONE);
    gdk_screen_set_font_options(screen, other);
    cairo_font_options_destroy(other);
    PangoFontMap* before = pango_cairo_font_map_get_default();

    EXPECT_FALSE(KvFontWarmUp::Adopt());
    EXPECT_EQ(before, pango_cairo_font_map_get_default());
}
