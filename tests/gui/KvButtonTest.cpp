/*
 * Grabs what the button paints and compares pixels and bounding boxes with coordinates worked out
 * from the button's size and its measured label width. Each test builds its own frame and button,
 * so no look or handler passes from one to the next. Appearance is set first, then repainted and
 * grabbed, and the picture is saved before the checks. The last test sends a simulated click
 * instead and counts the events that reach the parent panel.
 */
#include <gtest/gtest.h>
#include <wx/dcclient.h>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "gui/UserInput.h"
#include "ui/KvButton.h"
#include "ui/KvColours.h"

using KvDownloader::KvButton;
using KvTest::ScreenGrab;

namespace {

// Stands for the face when no face colour is set, and is also the colour that label and icon
// pixels are told apart from.
const wxColour kDefaultFace(92, 97, 105);

// One flat colour lets the icon's rectangle be found by colour alone.
wxBitmap SolidBitmap(const wxColour& colour, int size) {
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// The label's measured width, as the button measures it when painting.
int LabelWidth(KvButton* button) {
    wxClientDC dc(button);
    // The expected positions rest on this width, so it must be taken in the button's own font.
    dc.SetFont(button->GetFont());
    return dc.GetTextExtent(button->GetLabel()).x;
}

}  // namespace

TEST(KvButton, DefaultLookIsAGreyFaceWithACentredWhiteLabel) {
    KvTest::TestFrame frame;
    auto* button = new KvButton(frame.Panel(), wxID_ANY, "Install", wxPoint(20, 20),
                                wxSize(160, 40), wxBORDER_NONE);
    const wxImage image = ScreenGrab::Of(button);
    ScreenGrab::Save(image, "KvButton_default");
    const wxColour grey = KvDownloader::KvColours::PanelGrey();

    // Rounded corners show the corner colour; the face stops 2 pixels short of the right edge.
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 0, 0), grey));
    // Column 159 is the last of 160 and lies beyond the face, while 156 below is still on it. Row
    // 20 is mid-height, clear of the rounded corners.
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 159, 20), grey));
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 10, 20), kDefaultFace));
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 156, 20), kDefaultFace));

    const wxRect label = ScreenGrab::Bounds(image, wxRect(0, 0, 160, 40),
                                            ScreenGrab::CloserTo(*wxWHITE, kDefaultFace));
    // Stops here when no label is found, since the edges of an empty rectangle would mean nothing
    // below.
    ASSERT_FALSE(label.IsEmpty());
    // Drawn from x = (W - textW) / 2 - 1: the ink sits inside that box, centred within a pixel
    // or two of side bearing.
    const int textW = LabelWidth(button);
    // A label 50 wide gives (160 - 50) / 2 - 1 = 54, so its box runs from 54 to 104.
    const int left = (160 - textW) / 2 - 1;
    EXPECT_GE(label.GetLeft(), left);
    EXPECT_LE(label.GetRight(), left + textW);
    // The sum of two edges is twice the centre, so a tolerance of 3 allows the centre to be 1.5
    // pixels off.
    EXPECT_NEAR(label.GetLeft() + label.GetRight(), 2 * left + textW, 3);
    EXPECT_NEAR(label.GetTop() + label.GetBottom(), 40, 4);
}

TEST(KvButton, SettersChangeCornerFaceAndLabelColours) {
    KvTest::TestFrame frame;
    const wxColour corner(255, 0, 0);
    const wxColour face(0, 122, 255);
    const wxColour label(0, 0, 0);
    auto* button = new KvButton(frame.Panel(), wxID_ANY, "OK", wxPoint(20, 20), wxSize(110, 28),
                                wxBORDER_NONE);
    button->SetCornerColour(corner);
    button->SetFaceColour(face);
    button->SetLabelColour(label);
    button->SetCornerRadius(5);
    // The test asks for the repaint itself and does not rely on the setters for it.
    button->Refresh();
    const wxImage image = ScreenGrab::Of(button);
    ScreenGrab::Save(image, "KvButton_colours");

    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 0, 0), corner));
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 109, 14), corner));
    // Radius 5: a pixel 3 in from the corner is already face.
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 3, 3), face));
    EXPECT_FALSE(ScreenGrab::Bounds(image, wxRect(0, 0, 110, 28), ScreenGrab::CloserTo(label, face))
                     .IsEmpty());
}

TEST(KvButton, IconGoesBeforeOrAfterTheLabelAndWidensTheBestSize) {
    KvTest::TestFrame frame;
    const wxColour green(0, 200, 0);
    auto* button = new KvButton(frame.Panel(), wxID_ANY, "Install", wxPoint(20, 20),
                                wxSize(200, 40), wxBORDER_NONE);
    // Best size is measured on a button created without a size of its own.
    auto* sized = new KvButton(frame.Panel(), wxID_ANY, "Install", wxPoint(20, 100));
    int textW = 0;
    int textH = 0;
    sized->GetTextExtent("Install", &textW, &textH);
    EXPECT_EQ(sized->GetBestSize(), wxSize(textW + 28, textH + 14));
    sized->SetIcon(SolidBitmap(green, 20));
    // wxWidgets caches the best size, so the value from the check above is dropped before asking
    // again.
    sized->InvalidateBestSize();
    // The icon adds its 20 pixels and a gap of 2, turning 28 into 50. The height stays the same.
    EXPECT_EQ(sized->GetBestSize(), wxSize(textW + 50, textH + 14));

    button->SetIcon(SolidBitmap(green, 20));
    const int paintW = LabelWidth(button);
    // Icon, gap and label are centred as one block. With paintW 50 it starts at (200 - 72) / 2 - 1
    // = 63, and an icon after the label starts at 63 + 50 + 2 = 115.
    const int left = (200 - (paintW + 22)) / 2 - 1;
    const auto isGreen = ScreenGrab::CloserTo(green, kDefaultFace);
    const auto isWhite = ScreenGrab::CloserTo(*wxWHITE, kDefaultFace);
    const struct {
        bool after;
        int iconX;
        const char* shot;
    } cases[] = {{false, left, "KvButton_icon_before"},
                 {true, left + paintW + 2, "KvButton_icon_after"}};
    for (const auto& c : cases) {
        button->SetIconAfterLabel(c.after);
        button->Refresh();
        const wxImage image = ScreenGrab::Of(button);
        ScreenGrab::Save(image, c.shot);
        const wxRect icon = ScreenGrab::Bounds(image, wxRect(0, 0, 200, 40), isGreen);
        // The icon hangs 2 pixels above the text's top: a textH of 16 gives 12 - 2 = 10. Its size
        // must stay 20 x 20, unscaled.
        EXPECT_EQ(icon, wxRect(c.iconX, (40 - textH) / 2 - 2, 20, 20)) << c.shot;
        const wxRect label = ScreenGrab::Bounds(image, wxRect(0, 0, 200, 40), isWhite);
        if (c.after) {
            EXPECT_LT(label.GetRight(), icon.GetLeft()) << c.shot;
        } else {
            EXPECT_GT(label.GetLeft(), icon.GetRight()) << c.shot;
        }
    }
}

TEST(KvButton, AUserClickEmitsTheButtonEvent) {
    KvTest::TestFrame frame;
    auto* button = new KvButton(frame.Panel(), wxID_ANY, "Install", wxPoint(20, 20),
                                wxSize(160, 40), wxBORDER_NONE);
    int clicks = 0;
    // Command events travel up to the parent, so the panel can count them.
    frame.Panel()->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
    KvTest::UserInput::Click(button, wxPoint(80, 20));
    EXPECT_EQ(clicks, 1);
}
