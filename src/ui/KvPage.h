#pragma once

namespace KvDownloader {

// The size of every page; right-to-left layout mirrors within this width.
namespace KvPage {
inline constexpr int kWidth = 826;
inline constexpr int kHeight = 576;
}  // namespace KvPage

}  // namespace KvDownloader
