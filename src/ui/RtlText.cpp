#include "ui/RtlText.h"

#include "ui/KvPage.h"

namespace KvDownloader {

namespace {
constexpr wchar_t kRightToLeftEmbedding = 0x202B;
constexpr wchar_t kPopDirectionalFormatting = 0x202C;
}  // namespace

int MirrorX(int x, int width) {
    return KvPage::kWidth - x - width;
}

wxString WrapRtlLines(const wxString& text) {
    wxString result;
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

}  // namespace KvDownloader
