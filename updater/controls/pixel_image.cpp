/*
 * Stores and reads pixels row by row, converting between COLORREF and the stored word; a refused
 * size leaves the picture empty.
 */
#include "controls/pixel_image.h"

namespace {

// Far above any window; keeps a wrong size from asking for gigabytes.
constexpr long long kMaxPixels = 1LL << 26;

// Red moves from the lowest byte to the third, and alpha is set to opaque: RGB(0, 124, 210)
// becomes 0xFF007CD2.
std::uint32_t ToWord(COLORREF c) {
  return 0xFF000000u | static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 |
         static_cast<std::uint32_t>(GetBValue(c));
}

}  // namespace

PixelImage::PixelImage(int width, int height, COLORREF color) {
  // Multiplied in 64 bits, so that two large sides cannot wrap around to a small product.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), ToWord(color));
}

// Needs an x and y for which Contains is true.
COLORREF PixelImage::At(int x, int y) const {
  std::uint32_t p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  return RGB(static_cast<int>(p >> 16), static_cast<int>(p >> 8), static_cast<int>(p));
}

void PixelImage::Set(int x, int y, COLORREF color) {
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = ToWord(color);
}
