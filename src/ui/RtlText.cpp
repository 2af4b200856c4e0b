/*
 * Places elements and orders text for right-to-left display. MirrorX flips a position across the
 * page, while the text functions add directional control characters: WrapRtlLines to each line
 * that has text, whatever its script, and EmbedReadingOrder around the whole text, but only when
 * StartsRightToLeft says so. That decision is made by code point ranges alone.
 */
#include "ui/RtlText.h"

#include "ui/KvPage.h"

namespace KvDownloader {

namespace {
constexpr wchar_t kRightToLeftEmbedding = 0x202B;
constexpr wchar_t kPopDirectionalFormatting = 0x202C;

// Hebrew, Syriac, Arabic, Thaana, N'Ko and the rest up to Arabic Extended-A, and their
// presentation forms.
bool IsRightToLeftLetter(wxUniChar c) {
    const auto v = c.GetValue();
    return (v >= 0x0590 && v <= 0x08FF) || (v >= 0xFB1D && v <= 0xFDFF) ||
           (v >= 0xFE70 && v <= 0xFEFF);
}

// Letters of the left-to-right scripts: the Latin letters, and everything from Latin-1's
// letters on that is not right to left, a combining mark, punctuation or a symbol block.
bool IsLeftToRightLetter(wxUniChar c) {
    const auto v = c.GetValue();
    if (v < 0x80) {
        return (v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z');
    }
    // The multiplication and division signs, 0xD7 and 0xF7, lie among Latin-1's letters but have
    // no direction.
    if (v < 0xC0 || v == 0xD7 || v == 0xF7 || IsRightToLeftLetter(c)) {
        return false;
    }
    const bool marks = v >= 0x0300 && v <= 0x036F;
    const bool punctuationAndSymbols = v >= 0x2000 && v <= 0x2BFF;
    const bool cjkPunctuation = v >= 0x3000 && v <= 0x303F;
    const bool fullwidthPunctuation = v >= 0xFF00 && v <= 0xFF20;
    return !marks && !punctuationAndSymbols && !cjkPunctuation && !fullwidthPunctuation;
}

}  // namespace

// On a page 826 wide, an element at 298 with width 501 moves to 826 - 298 - 501 = 27. Mirroring
// twice gives the first position back.
int MirrorX(int x, int width) {
    return KvPage::kWidth - x - width;
}

wxString WrapRtlLines(const wxString& text) {
    wxString result;
    // Two marks per line fit in the extra sixteenth when lines average 32 characters or more; with
    // shorter lines the string simply grows.
    result.reserve(text.length() + text.length() / 16);
    bool atLineStart = true;
    bool open = false;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            if (open) {
                result += kPopDirectionalFormatting;
                open = false;
            }
            result += c;
            atLineStart = true;
            continue;
        }
        // The mark waits for a line's first character, so empty lines stay bare, and open tells
        // whether a closing mark is still owed.
        if (atLineStart) {
            result += kRightToLeftEmbedding;
            open = true;
            atLineStart = false;
        }
        result += c;
    }
    if (open) {
        result += kPopDirectionalFormatting;
    }
    return result;
}

bool StartsRightToLeft(const wxString& text) {
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        if (IsRightToLeftLetter(*it)) {
            return true;
        }
        if (IsLeftToRightLetter(*it)) {
            return false;
        }
    }
    // Text without a directional letter, such as "123", counts as left to right.
    return false;
}

wxString EmbedReadingOrder(const wxString& text) {
    if (!StartsRightToLeft(text)) {
        return text;
    }
    return wxString(kRightToLeftEmbedding) + text + wxString(kPopDirectionalFormatting);
}

}  // namespace KvDownloader
