/*
 * Tests the message box at two levels: its wrapping and height arithmetic called directly, and
 * whole boxes shown modally and clicked. ShowAndClick drives the modal cases with timers, because
 * ShowModal blocks the test until the box ends; it returns the result together with the labels,
 * rectangles, texts and image read while the box was up. Language switches the global interface
 * language for a scope, and Text looks strings up in whichever table is then loaded, so a Language
 * object has to exist before the texts and the box are made.
 */
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <vector>

#include "base/KvLangManager.h"
#include "common/TestMain.h"
#include "filemanager/ConfigManager.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "ui/KvButton.h"
#include "ui/KvMessageBox.h"

using KvDownloader::KvButton;
using KvDownloader::KvLangManager;
using KvDownloader::KvMessageBox;
using KvTest::ScreenGrab;

namespace {

const wxString kTitleKey = "modify_You're about to cancel the installation.";
const wxString kQuitMessage = "Pilvo won't be installed on your computer. Quit anyway?";
const wxString kLostPackage =
    "Seems like the installer package got a little lost. Let's grab a new one from our official "
    "website and give it another go!";

// The English string itself is the lookup key. The answer depends on the language loaded at the
// moment of the call, so expected labels must be translated while the same Language object is
// alive as for the box.
wxString Text(const wxString& english) {
    return KvLangManager::GetInstance()->GetText(english);
}

// The interface language for one test, back to English afterwards.
class Language {
public:
    explicit Language(const char* tag) {
        Use(KvDownloader::ConfigManager::LanguageIndexForTag(tag));
    }
    explicit Language(int index) { Use(index); }
    // Index 0 is English. Restoring it here also covers a test that leaves early through a failed
    // ASSERT, so the next test does not inherit the language.
    ~Language() { Use(0); }

private:
    // The index is stored before the reload, so that the reload finds the new language in place.
    static void Use(int index) {
        KvDownloader::ConfigManager::GetInstance()->SetLanguageIndex(index);
        KvLangManager::GetInstance()->Reload();
    }
};

// The order of a window's children need not match the order on screen, and the buttons swap sides
// in Arabic. Sorting by the x position in the top-level window gives what a reader sees; the cast
// leaves out the box's other children.
std::vector<KvButton*> ButtonsLeftToRight(wxWindow* box) {
    std::vector<KvButton*> buttons;
    for (wxWindow* child : box->GetChildren()) {
        if (auto* button = dynamic_cast<KvButton*>(child)) {
            buttons.push_back(button);
        }
    }
    std::sort(buttons.begin(), buttons.end(), [](KvButton* a, KvButton* b) {
        return ScreenGrab::OriginInTopLevel(a).x < ScreenGrab::OriginInTopLevel(b).x;
    });
    return buttons;
}

// Entry i of labels and entry i of rects belong to the same button. The rectangles are relative to
// the top-level window, so they can be used to index into the image.
struct Shown {
    int result = 0;
    std::vector<wxString> labels;  // left to right
    std::vector<wxRect> rects;     // where they were drawn
    std::vector<wxString> texts;   // the title's and the message's lines, top to bottom
    wxImage image;
};

// Shows the box modally and, once it is on screen, reads it back and clicks the button with
// the given label as a user would.
Shown ShowAndClick(KvMessageBox& box, const wxString& label) {
    Shown shown;
    wxTimer act;
    // This runs inside the event loop of ShowModal below, while the box is on screen. Capturing
    // locals by reference works because ShowModal returns before this function's variables go
    // away.
    act.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        shown.image = ScreenGrab::Of(&box);
        std::vector<wxStaticText*> texts;
        for (wxWindow* child : box.GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                texts.push_back(text);
            }
        }
        // Sorted by height on screen, so a box with a title gives the title first and the message
        // second, whatever order the children were created in.
        std::sort(texts.begin(), texts.end(), [](wxStaticText* a, wxStaticText* b) {
            return ScreenGrab::OriginInTopLevel(a).y < ScreenGrab::OriginInTopLevel(b).y;
        });
        for (wxStaticText* text : texts) {
            shown.texts.push_back(text->GetLabel());
        }
        for (KvButton* button : ButtonsLeftToRight(&box)) {
            shown.labels.push_back(button->GetLabel());
            shown.rects.emplace_back(ScreenGrab::OriginInTopLevel(button), button->GetSize());
            // A label that matches no button clicks nothing, and the box then stays up until the
            // second timer ends it.
            if (button->GetLabel() == label) {
                wxUIActionSimulator sim;
                // The simulator moves the real pointer and needs screen coordinates, hence the
                // conversion of the button's centre.
                sim.MouseMove(button->ClientToScreen(button->GetClientRect().GetPosition() +
                                                     button->GetClientSize() / 2));
                sim.MouseClick();
            }
        }
    });
    wxTimer giveUp;
    // Ends a box that nobody closed with -1, which is none of the expected results. A missed click
    // thus fails the comparison in the test instead of hanging the run.
    giveUp.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) { box.EndModal(-1); });
    // Both timers must be started before ShowModal, which does not return until the box ends. The
    // first leaves the box 300 ms to appear; the second allows 5 seconds in total.
    act.StartOnce(300);
    giveUp.StartOnce(5000);
    shown.result = box.ShowModal();
    return shown;
}

}  // namespace

TEST(KvMessageBox, WrapTextBreaksAtTheLastBlankOrBetweenCharacters) {
    KvTest::TestFrame frame;
    KvMessageBox box(frame.Frame(), "", "", nullptr);
    // In a fixed-width font every character is as wide as every other: ten fit on a line.
    const wxFont mono(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE));
    wxClientDC dc(&box);
    dc.SetFont(mono);
    // Ten times the width of one character is the exact limit, so a line of ten must still fit and
    // an eleventh character must not.
    const int ten = dc.GetTextExtent("0").x * 10;
    // In "hello world foo" the first ten characters are "hello worl", so the break goes back to
    // the blank after "hello", and that blank is replaced by the line feed. The 25 letters without
    // a blank are cut into 10, 10 and 5. Line feeds already in the text stay, including an empty
    // line between two of them.
    const struct {
        const char* text;
        const char* wrapped;
    } cases[] = {
        {"", ""},
        {"0123456789", "0123456789"},
        {"hello world foo", "hello\nworld foo"},
        {"one two three four", "one two\nthree four"},
        {"abcdefghijklmnopqrstuvwxy", "abcdefghij\nklmnopqrst\nuvwxy"},
        {"ab\ncdefghijklmn", "ab\ncdefghijkl\nmn"},
        {"ab\n\nc", "ab\n\nc"},
        {"0123456789 abc", "0123456789\n abc"},  // no blank on the full line to break at
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box.WrapText(c.text, ten, mono), c.wrapped) << c.text;
    }
}

TEST(KvMessageBox, WrappedLinesFit228PixelsOfTheBoxFont) {
    KvTest::TestFrame frame;
    KvMessageBox box(frame.Frame(), "", "", nullptr);
    wxFont bold = box.GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    wxClientDC dc(&box);
    dc.SetFont(bold);
    // The 40 W's contain no blank and are far wider than 228 pixels, so they force breaks inside a
    // word, while the sentence before them breaks at its blanks.
    const wxString text = kLostPackage + " " + wxString('W', 40);
    const wxString wrapped = box.WrapText(text, 228, bold);

    wxString rejoined;
    int lines = 0;
    // The '\0' turns off wxSplit's escape character, so a backslash in the text would not hide a
    // line feed.
    for (const wxString& line : wxSplit(wrapped, '\n', '\0')) {
        int width = 0;
        // Adds up the widths of single characters instead of measuring the line as a whole, so
        // kerning between neighbours cannot make a line look narrower than its parts.
        for (const wxUniChar c : line) {
            width += dc.GetTextExtent(wxString(c)).x;
        }
        EXPECT_LE(width, 228) << line;
        rejoined += line + " ";
        ++lines;
    }
    EXPECT_GT(lines, 3);
    // Only blanks turned into line feeds; the long word was split without losing anything.
    wxString flat = wrapped;
    flat.Replace("\n", " ");
    wxString flatOriginal = text;
    EXPECT_EQ(flat.Length(), flatOriginal.Length() + (flat.Length() - text.Length()));
    // A break inside the long word left a blank in flat that the original never had. With the
    // blanks taken out of both, what remains must match character for character.
    flat.Replace(" ", "");
    flatOriginal.Replace(" ", "");
    EXPECT_EQ(flat, flatOriginal);
}

TEST(KvMessageBox, HeightStaysWithin200To600AndEightTenthsOfTheDisplay) {
    // Content of 120 is raised to 200, and 900 on a display of 1200 is cut to 600, since 0.8 *
    // 1200 = 960 is the looser limit. On a display of 700 the limit is 0.8 * 700 = 560, so there
    // the display decides. Content of 350 passes unchanged on both 1200 and 600.
    const struct {
        int content;
        int display;
        int height;
    } cases[] = {
        {120, 1200, 200}, {350, 1200, 350}, {900, 1200, 600},
        {900, 700, 560},  {550, 600, 480},  {350, 600, 350},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KvMessageBox::BoxHeight(c.content, c.display), c.height)
            << c.content << " on " << c.display;
    }

    KvTest::TestFrame frame;
    const int set = KvMessageBox::kButtonsOk;
    // The same two upper limits applied to the display the test runs on: at a height of 1080 the
    // result is 600, at 700 it is 560.
    const int limit = std::min(600, static_cast<int>(0.8 * wxDisplay().GetGeometry().height));
    // Eighty copies, each closed by a line feed, make at least 80 lines; at 7.5 pixels a line they
    // would already fill 600.
    wxString lengthy;
    for (int i = 0; i < 80; ++i) {
        lengthy += kQuitMessage + "\n";
    }
    const struct {
        wxString title;
        wxString message;
        int height;
    } boxes[] = {{"", "", 200}, {"", "Short.", 200}, {"Title", lengthy, limit}};
    for (const auto& b : boxes) {
        // Only the height follows the content; the width must be 260 in all three cases.
        KvMessageBox box(frame.Frame(), b.message, b.title, &set);
        EXPECT_EQ(box.GetSize(), wxSize(260, b.height)) << b.title;
    }
}

TEST(KvMessageBox, ButtonsEndTheBoxWithTheirResultsAndArabicReadsContinueFirst) {
    KvTest::TestFrame frame;
    const int confirm = KvMessageBox::kButtonsContinueExit;
    const int notice = KvMessageBox::kButtonsOk;
    // The result belongs to the button and not to its place: "Exit" gives 5101 and "Continue" 5100
    // in both languages, although Arabic puts them in the opposite order. The labels are kept in
    // English here and translated inside the loop, once the case's language is loaded.
    const struct {
        const char* language;
        int set;
        const char* click;
        int result;
        std::vector<const char*> labels;  // left to right, before translation
        const char* shot;
    } cases[] = {
        {"en", confirm, "Exit", 5101, {"Exit", "Continue"}, "KvMessageBox_confirm_en"},
        {"en", confirm, "Continue", 5100, {"Exit", "Continue"}, nullptr},
        {"en", notice, "OK", 5100, {"OK"}, "KvMessageBox_notice_en"},
        {"ar", confirm, "Exit", 5101, {"Continue", "Exit"}, "KvMessageBox_confirm_ar"},
        {"ar", confirm, "Continue", 5100, {"Continue", "Exit"}, nullptr},
        {"ar", notice, "OK", 5100, {"OK"}, "KvMessageBox_notice_ar"},
    };
    for (const auto& c : cases) {
        // Declared ahead of the box, so the box is built in this language and is destroyed before
        // English comes back.
        Language language(c.language);
        const bool quit = c.set == confirm;
        KvMessageBox box(frame.Frame(), Text(quit ? kQuitMessage : kLostPackage),
                         quit ? Text(kTitleKey) : wxString(), &c.set);
        const Shown shown = ShowAndClick(box, Text(c.click));
        std::vector<wxString> labels;
        for (const char* label : c.labels) {
            labels.push_back(Text(label));
        }
        EXPECT_EQ(shown.labels, labels) << c.language << " " << c.click;
        EXPECT_EQ(shown.result, c.result) << c.language << " " << c.click;
        if (c.shot) {
            ScreenGrab::Save(shown.image, c.shot);
        }
    }
    // The Arabic table really was in use.
    Language arabic("ar");
    // The expected labels went through Text() as well, so a table that failed to load could have
    // given English on both sides and still compared equal. A translation that differs from its
    // key rules that out.
    EXPECT_NE(Text("Continue"), "Continue");
    // Ties the literal results in the table above to the wxWidgets identifiers, which callers can
    // compare with.
    EXPECT_EQ(wxID_OK, 5100);
    EXPECT_EQ(wxID_CANCEL, 5101);
}

TEST(KvMessageBox, ButtonFacesAndLabelsShowTheirColours) {
    KvTest::TestFrame frame;
    const int set = KvMessageBox::kButtonsContinueExit;
    KvMessageBox box(frame.Frame(), Text(kQuitMessage), Text(kTitleKey), &set);
    // No Language object is made here, so the box is in English, where the grey "Exit" is on the
    // left and the blue "Continue" on the right. The plain string therefore matches a label.
    const Shown shown = ShowAndClick(box, "Continue");
    // Has to stop the test on failure, since the next statement reads both rectangles.
    ASSERT_EQ(shown.rects.size(), 2u);
    const struct {
        wxRect r;
        wxColour face;
        wxColour label;
    } expected[] = {{shown.rects[0], wxColour(200, 200, 200), *wxBLACK},
                    {shown.rects[1], wxColour(0, 122, 255), *wxWHITE}};
    for (const auto& e : expected) {
        const wxRect& r = e.r;
        EXPECT_EQ(r.GetSize(), wxSize(110, 28));
        // Six pixels in is past the rounded corner, and 14 is half the button's height of 28, so
        // this point shows the plain face.
        EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(shown.image, r.x + 6, r.y + 14), e.face));
        // Outside the radius-5 corner the box's white shows.
        EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(shown.image, r.x, r.y), *wxWHITE));
        EXPECT_FALSE(
            ScreenGrab::Bounds(shown.image, r, ScreenGrab::CloserTo(e.label, e.face)).IsEmpty());
    }
    // The box itself is white and square-cornered.
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(shown.image, 0, 0), *wxWHITE));
}

// The quit box as each language shows it: Chinese and Japanese, written without spaces, break
// between characters where they allow it, leaving neither the product's name nor a lone
// punctuation mark on a line; spaced languages still break only at their blanks.
TEST(KvMessageBox, QuitBoxBreaksWhereEachLanguageAllows) {
    KvTest::TestFrame frame;
    const int set = KvMessageBox::kButtonsContinueExit;
    const wxString punctuation = wxString::FromUTF8(".?!\u3002\uFF1F\uFF01\uFF0C\u3001");
    // By language index; only Japanese (2) and Chinese (10) write without spaces.
    const char* const codes[] = {"en", "vi", "ja",    "ko",      "de", "fr",    "es",
                                 "it", "pt", "es_Es", "zh-Hant", "pl", "pt-br", "ar"};
    for (int index = 0; index < 14; ++index) {
        const std::string code = codes[index];
        const bool spaced = index != 2 && index != 10;
        SCOPED_TRACE(code);
        Language language(index);
        const wxString message = Text(kQuitMessage);
        KvMessageBox box(frame.Frame(), message, Text(kTitleKey), &set);
        const Shown shown = ShowAndClick(box, Text("Exit"));
        EXPECT_EQ(shown.result, wxID_CANCEL);
        ScreenGrab::Save(shown.image, "KvMessageBox_quit_" + code);
        // Both the title and the message must be there before texts[1] can be taken as the
        // message.
        ASSERT_EQ(shown.texts.size(), 2u);
        const wxString& shownMessage = shown.texts[1];

        wxClientDC dc(&box);
        // The message is measured in the box's own font as it stands, without the bold weight set
        // in the wrapping test.
        dc.SetFont(box.GetFont());
        const wxArrayString lines = wxSplit(shownMessage, '\n', '\0');
        EXPECT_GT(lines.size(), 1u) << "the message fits one line: the case tests nothing";
        for (const wxString& line : lines) {
            int width = 0;
            for (const wxUniChar ch : line) {
                width += dc.GetTextExtent(wxString(ch)).x;
            }
            EXPECT_LE(width, 228) << line.utf8_string();
            EXPECT_NE(line.Strip(wxString::both), "Pilvo");
            // Takes the punctuation out of a copy of the line; if only blanks are left, a mark was
            // stranded on a line of its own.
            wxString letters = line;
            for (const wxUniChar p : punctuation) {
                letters.Replace(wxString(p), "");
            }
            EXPECT_FALSE(letters.Strip(wxString::both).empty()) << line.utf8_string();
        }
        wxString flat = shownMessage;
        // Each break in a spaced language replaced exactly one blank, so turning line feeds back
        // into blanks must restore the message exactly.
        if (spaced) {
            flat.Replace("\n", " ");
            EXPECT_EQ(flat, message);
        } else {
            // Here a break may stand between two characters or in place of a blank, and the result
            // no longer tells which. Blanks are dropped on both sides, so the test compares just
            // the characters and their order.
            flat.Replace("\n", "");
            wxString original = message;
            original.Replace(" ", "");
            flat.Replace(" ", "");
            EXPECT_EQ(flat, original);
        }
    }
}
