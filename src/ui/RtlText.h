#pragma once

#include <wx/string.h>

namespace KvDownloader {

// Pages are 826 pixels wide; right-to-left layout puts an element at x with width w here.
int MirrorX(int x, int width);

// The agreement for right-to-left display: every non-empty line wrapped in U+202B ... U+202C,
// carriage returns dropped, so line ends are LF only.
wxString WrapRtlLines(const wxString& text);

// Whether the first letter with a direction of its own (skipping digits, spaces and
// punctuation) is written right to left, which makes the whole line right to left.
bool StartsRightToLeft(const wxString& text);

// A one-line text whose first strong letter is right to left, wrapped in U+202B ... U+202C,
// so a renderer that starts every line left to right still orders it right to left; other
// text unchanged.
wxString EmbedReadingOrder(const wxString& text);

}  // namespace KvDownloader
