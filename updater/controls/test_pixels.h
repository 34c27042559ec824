// Pixel helpers of the control tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "controls/gdi_types.h"
#include "controls/pixel_image.h"

namespace testpixels {

// Grey level of every pixel of the button skin bitmaps, row by row: 145 columns 0-1, 146, 147 columns 0-1.
inline constexpr std::array<std::array<int, 5>, 26> kSkinGreys{{
    {205, 183, 182, 185, 208}, {186, 255, 255, 251, 185}, {186, 255, 253, 251, 185},
    {186, 255, 251, 251, 185}, {186, 255, 251, 251, 185}, {186, 255, 250, 251, 185},
    {186, 255, 249, 251, 185}, {186, 255, 248, 251, 185}, {186, 255, 246, 251, 185},
    {186, 255, 245, 251, 185}, {187, 255, 243, 251, 185}, {186, 255, 243, 251, 185},
    {185, 255, 239, 252, 185}, {183, 255, 238, 254, 183}, {182, 255, 237, 255, 182},
    {182, 255, 235, 255, 182}, {182, 255, 234, 255, 182}, {182, 255, 232, 255, 183},
    {182, 254, 231, 255, 183}, {182, 255, 230, 255, 181}, {181, 255, 229, 255, 182},
    {183, 254, 227, 255, 182}, {182, 255, 226, 255, 182}, {182, 255, 227, 255, 182},
    {182, 255, 255, 255, 182}, {205, 182, 182, 182, 205},
}};

inline COLORREF At(const PixelImage& image, int x, int y) { return image.At(x, y); }

inline PixelImage Filled(int width, int height, COLORREF color) { return PixelImage(width, height, color); }

// One text row per image row: '#' where the pixel has `ink`, '.' elsewhere.
inline std::vector<std::string> Mask(const PixelImage& image, COLORREF ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) row += At(image, x, y) == ink ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace testpixels
