// A picture in memory: rows from the top, one 32-bit word 0xFFRRGGBB per
// pixel, the layout both window backends can draw from without a copy.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/gdi_types.h"

class PixelImage {
 public:
  PixelImage() = default;
  // Empty when a side is 0 or less, or the picture would be unreasonably large.
  PixelImage(int width, int height, COLORREF color = RGB(0, 0, 0));

  int width() const { return width_; }
  int height() const { return height_; }
  bool IsNull() const { return pixels_.empty(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  COLORREF At(int x, int y) const;
  void Set(int x, int y, COLORREF color);

  std::uint32_t* Bits() { return pixels_.data(); }
  const std::uint32_t* Bits() const { return pixels_.data(); }

  bool operator==(const PixelImage&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};
