/*
 * Pins how right-to-left text is prepared for display: wrapping every line, wrapping a text only
 * when its letters call for it, and mirroring a horizontal position.
 */
#include <gtest/gtest.h>

#include "ui/RtlText.h"

using namespace KvDownloader;

namespace {
// The Unicode marks that open a right-to-left embedding and close it again.
const wxString RLE(wxUniChar(0x202B));
const wxString PDF(wxUniChar(0x202C));
}  // namespace

// Each line gets its own pair of marks and the line feed stays outside them. Empty lines get none,
// so "\n\n" comes back unchanged.
TEST(RtlText, WrapsEveryNonEmptyLineAndDropsCarriageReturns) {
    const struct {
        wxString in, out;
    } table[] = {
        {"", ""},
        {"a", RLE + "a" + PDF},
        {"ab\r\ncd\r\n", RLE + "ab" + PDF + "\n" + RLE + "cd" + PDF + "\n"},
        {"a\r\n\r\nb", RLE + "a" + PDF + "\n\n" + RLE + "b" + PDF},
        {"\n\n", "\n\n"},
        {"\r\n x", "\n" + RLE + " x" + PDF},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.out, WrapRtlLines(row.in)) << row.in;
    }
}

TEST(RtlText, KeepsArabicCharactersAsTheyAre) {
    const wxString line = wxString::FromUTF8("اتفاقية الترخيص");
    EXPECT_EQ(RLE + line + PDF + "\n", WrapRtlLines(line + "\r\n"));
}

// The results fit x' = 826 - x - width: 826 - 300 - 480 = 46. Mirroring twice gives the first
// position back, as 24 and 778 show.
TEST(RtlText, MirrorsAcrossThePageWidth) {
    EXPECT_EQ(778, MirrorX(24, 24));
    EXPECT_EQ(24, MirrorX(778, 24));
    EXPECT_EQ(46, MirrorX(300, 480));
}

// Quotes, digits and spaces are passed over in the search for the first letter. A leading Latin
// letter leaves the text unmarked even when Arabic follows, and so does a text without letters.
TEST(RtlText, EmbedsLinesWhoseFirstStrongLetterIsRightToLeft) {
    const wxString arabic = wxString::FromUTF8("اكتشف بنفسك ميزات لا حصر لها.");
    const wxString quoted = wxString::FromUTF8("\"تثبيت\" Pilvo");
    const wxString hebrew = wxString::FromUTF8("שלום");
    const wxString mixed = wxString::FromUTF8("Pilvo مرحبًا");
    const wxString french = wxString::FromUTF8("« Éditer »");
    const wxString japanese = wxString::FromUTF8("「同意する」");
    const struct {
        wxString in, out;
    } table[] = {
        {"", ""},
        {"I Agree", "I Agree"},
        {"12 %", "12 %"},
        {arabic, RLE + arabic + PDF},
        {quoted, RLE + quoted + PDF},
        {" 3. " + hebrew, RLE + " 3. " + hebrew + PDF},
        {mixed, mixed},
        {french, french},
        {japanese, japanese},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.out, EmbedReadingOrder(row.in)) << row.in;
    }
}
