#pragma once

#include <wx/string.h>

namespace KvDownloader {

// Whether a line may break between two characters that have no blank between them. Chinese and
// Japanese write no spaces, so a line may break before or after an ideograph or kana, but never
// before closing punctuation, a small kana or the prolonged sound mark, nor after opening
// punctuation. Everything else (Latin, Hangul, Arabic words) breaks only at blanks.
bool CanBreakBetween(wxUniChar before, wxUniChar after);

}  // namespace KvDownloader
