#pragma once

#include <wx/string.h>

namespace KvDownloader {

// Pages are 826 pixels wide; right-to-left layout puts an element at x with width w here.
int MirrorX(int x, int width);

// The agreement for right-to-left display: every non-empty line wrapped in U+202B ... U+202C,
// carriage returns dropped, so line ends are LF only.
wxString WrapRtlLines(const wxString& text);

}  // namespace KvDownloader
