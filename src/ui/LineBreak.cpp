#include "ui/LineBreak.h"

// The toolkit's wrapper breaks only at spaces and has no line-break iterator, so the few rules
// the installer's texts need live here.

namespace KvDownloader {

namespace {

bool IsIdeographic(wxUniChar c) {
    const wxUint32 u = c.GetValue();
    return (u >= 0x2E80 && u <= 0x312F) ||  // radicals, CJK punctuation, kana, bopomofo
           (u >= 0x31F0 && u <= 0x31FF) ||  // katakana extensions
           (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
           (u >= 0xF900 && u <= 0xFAFF) ||  // compatibility ideographs
           (u >= 0xFE30 && u <= 0xFE4F) ||  // vertical and compatibility forms
           (u >= 0xFF00 && u <= 0xFFEF) ||  // full-width and half-width forms
           (u >= 0x20000 && u <= 0x3FFFF);
}

bool CannotStartLine(wxUniChar c) {
    static const wxString kClosing = wxString::FromUTF8(
        ".,:;?!)]}%"
        "\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF01\uFF09\uFF3D\uFF5D"
        "\u300D\u300F\u3011\u3015\u3009\u300B\u3017\u3019\u2019\u201D\u301C\u30FC\u30FB\u3005"
        "\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E"
        "\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6"
        "\u309B\u309C\u309D\u309E\u30FD\u30FE");
    return kClosing.Find(c) != wxNOT_FOUND;
}

bool CannotEndLine(wxUniChar c) {
    static const wxString kOpening = wxString::FromUTF8(
        "([{"
        "\uFF08\uFF3B\uFF5B\u300C\u300E\u3010\u3014\u3008\u300A\u3016\u3018\u2018\u201C");
    return kOpening.Find(c) != wxNOT_FOUND;
}

bool IsBlank(wxUniChar c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool CanBreakBetween(wxUniChar before, wxUniChar after) {
    if (IsBlank(before) || IsBlank(after) || before == '\n' || after == '\n') {
        return false;
    }
    return (IsIdeographic(before) || IsIdeographic(after)) && !CannotStartLine(after) &&
           !CannotEndLine(before);
}

}  // namespace KvDownloader
