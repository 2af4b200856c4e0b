/*
 * Draws the same label with each of three alignment styles and finds the text's left and right
 * edges in the captured image. The expected edges are worked out from the text's measured width,
 * so the test does not depend on a particular font.
 */
#include <gtest/gtest.h>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "ui/KvColours.h"
#include "ui/KvStaticTextHighFont.h"

using KvDownloader::KvStaticTextHighFont;
using KvTest::ScreenGrab;

TEST(KvStaticTextHighFont, AlignmentDecidesWhereTheOneLineOfTextStarts) {
    KvTest::TestFrame frame;
    const wxColour yellow = KvDownloader::KvColours::AccentYellow();
    const wxString label = "Choose your language";
    const struct {
        long style;
        const char* shot;
    } cases[] = {{0, "KvStaticTextHighFont_left"},
                 {wxALIGN_CENTRE_HORIZONTAL, "KvStaticTextHighFont_centre"},
                 {wxALIGN_RIGHT, "KvStaticTextHighFont_right"}};
    for (const auto& c : cases) {
        auto* text = new KvStaticTextHighFont(frame.Panel(), wxID_ANY, label, wxPoint(20, 20),
                                              wxSize(400, 30), c.style);
        text->SetForegroundColour(yellow);
        // Measured on the control itself, so the width is that of its own font.
        const int textW = text->GetTextExtent(label).x;
        const wxImage image = ScreenGrab::Of(text);
        ScreenGrab::Save(image, c.shot);
        const wxRect ink =
            ScreenGrab::Bounds(image, wxRect(0, 0, 400, 30),
                               ScreenGrab::CloserTo(yellow, KvDownloader::KvColours::PanelGrey()));
        // For a text 150 pixels wide, right alignment starts it at 400 - 150 - 24 = 226, which
        // keeps a margin of 24, and centring starts it at 125.
        int left = 0;
        if (c.style == wxALIGN_RIGHT) {
            left = 400 - textW - 24;
        } else if (c.style == wxALIGN_CENTRE_HORIZONTAL) {
            left = (400 - textW) / 2;
        }
        EXPECT_NEAR(ink.GetLeft(), left, 2) << c.shot;
        EXPECT_NEAR(ink.GetRight(), left + textW, 3) << c.shot;
        EXPECT_GE(ink.GetTop(), 5) << c.shot;
        // The next case places its control at the same spot, so this one has to go first.
        text->Destroy();
    }
}
