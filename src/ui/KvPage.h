#pragma once

namespace KvDownloader {

// The size of every page; right-to-left layout mirrors within this width.
namespace KvPage {
inline constexpr int kWidth = 826;
inline constexpr int kHeight = 576;
// The picture down the page's left side (right side when mirrored).
inline constexpr int kPictureWidth = 275;
}  // namespace KvPage

}  // namespace KvDownloader
