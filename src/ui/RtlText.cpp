#include "ui/RtlText.h"

namespace KvDownloader {

namespace {
constexpr int kPageWidth = 826;
constexpr wchar_t kRightToLeftEmbedding = 0x202B;
constexpr wchar_t kPopDirectionalFormatting = 0x202C;
}  // namespace

int MirrorX(int x, int width) {
    return kPageWidth - x - width;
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
