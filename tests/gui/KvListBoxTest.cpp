/*
 * Checks the list control's strings, its painted rows and its answer to a click. The tests put a
 * fresh 200 by 120 list holding the same four languages on a test frame's panel. Drawing is judged
 * from the pixels of a captured image, so the row height and colours are tested as they reach the
 * screen.
 */
#include <gtest/gtest.h>

#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "gui/UserInput.h"
#include "ui/KvListBox.h"

using KvDownloader::KvListBox;
using KvTest::ScreenGrab;

namespace {

const wxColour kRow(59, 61, 64);
const wxColour kSelected(48, 131, 255);

wxArrayString Languages() {
    wxArrayString items;
    for (const char* name : {"English", "Deutsch", "Español", "日本語"}) {
        items.Add(wxString::FromUTF8(name));
    }
    return items;
}

}  // namespace

TEST(KvListBox, StringsAreEmptyOutsideTheItemsAndWithoutSelection) {
    KvTest::TestFrame frame;
    auto* list =
        new KvListBox(frame.Panel(), wxID_ANY, wxPoint(20, 20), wxSize(200, 120), Languages());
    EXPECT_EQ(list->GetItemCount(), 4u);
    EXPECT_EQ(list->GetString(1), "Deutsch");
    // Index 4 is one past the last item; it must give an empty string.
    EXPECT_EQ(list->GetString(4), "");
    EXPECT_EQ(list->GetStringSelection(), "");
    list->SetSelection(2);
    EXPECT_EQ(list->GetStringSelection(), wxString::FromUTF8("Español"));
}

TEST(KvListBox, RowsAreOneCharacterHighWithTheSelectionInBlue) {
    KvTest::TestFrame frame;
    auto* list =
        new KvListBox(frame.Panel(), wxID_ANY, wxPoint(20, 20), wxSize(200, 120), Languages());
    list->SetSelection(1);
    const int rowH = list->GetCharHeight();
    const wxImage image = ScreenGrab::Of(list);
    ScreenGrab::Save(image, "KvListBox");

    // Row 1 is selected, so blue must begin at y = rowH, be one row tall and run over the full 200
    // pixels. The match is exact: a blended shade would not count.
    const wxRect blue = ScreenGrab::Bounds(image, wxRect(0, 0, 200, 120),
                                           [](const wxColour& c) { return c == kSelected; });
    EXPECT_EQ(blue, wxRect(0, rowH, 200, rowH));
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 199, 0), kRow));
    // Text starts 12 pixels in.
    const wxRect text =
        ScreenGrab::Bounds(image, wxRect(0, 0, 200, rowH), ScreenGrab::CloserTo(*wxWHITE, kRow));
    EXPECT_NEAR(text.GetLeft(), 12, 2);

    list->SetRightToLeft(true);
    // The window's layout direction must stay left to right although the text moves to the other
    // side, so the mirroring comes from the painting alone.
    EXPECT_EQ(list->GetLayoutDirection(), wxLayout_LeftToRight);
    const wxImage rtl = ScreenGrab::Of(list);
    ScreenGrab::Save(rtl, "KvListBox_rtl");
    const wxRect right =
        ScreenGrab::Bounds(rtl, wxRect(0, 0, 200, rowH), ScreenGrab::CloserTo(*wxWHITE, kRow));
    EXPECT_NEAR(right.GetRight(), 200 - 12, 2);
}

TEST(KvListBox, ClickingARowSelectsItAndTellsThePage) {
    KvTest::TestFrame frame;
    auto* list =
        new KvListBox(frame.Panel(), wxID_ANY, wxPoint(20, 20), wxSize(200, 120), Languages());
    int selected = -1;
    frame.Panel()->Bind(wxEVT_LISTBOX,
                        [&selected](wxCommandEvent& event) { selected = event.GetSelection(); });
    // Three row heights plus 2 lies two pixels into the row with index 3, the last one. The
    // handler sits on the panel, so the event has to travel up from the list.
    KvTest::UserInput::Click(list, wxPoint(50, list->GetCharHeight() * 3 + 2));
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(list->GetStringSelection(), wxString::FromUTF8("日本語"));
}
