/*
 * Turns the bytes of a .bmp file into a PixelImage. The header fields are checked first, then the
 * pixel bytes are measured against the file's size, so the copying loop needs no bounds checks of
 * its own.
 */
#include "controls/bmp_decoder.h"

#include <cstdlib>

#include "archive/little_endian.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;

}  // namespace

PixelImage DecodeBmp(std::span<const std::uint8_t> file) {
  // Both headers, 54 bytes in all, must be present before a field is read.
  if (file.size() < kFileHeaderSize + kInfoHeaderSize || file[0] != 'B' || file[1] != 'M') return {};
  const std::uint8_t* info = file.data() + kFileHeaderSize;
  std::uint32_t offset = GetLe32(file.data() + 10);
  auto width = static_cast<std::int32_t>(GetLe32(info + 4));
  auto height = static_cast<std::int32_t>(GetLe32(info + 8));
  unsigned bits = GetLe16(info + 14);
  if (GetLe32(info) < kInfoHeaderSize || GetLe32(info + 16) != kUncompressed || (bits != 24 && bits != 32)) return {};
  // INT32_MIN has no positive counterpart, so std::abs below could not represent its result.
  if (width <= 0 || height == 0 || height == INT32_MIN) return {};

  bool bottomUp = height > 0;
  int rows = std::abs(height);
  // Stored rows are padded to whole 4-byte groups: 2 pixels of 24 bits give (48 + 31) / 32 * 4 = 8
  // bytes.
  std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // The offset is compared first because the unsigned subtraction would wrap; dividing by the
  // stride avoids a product that could overflow.
  if (offset > file.size() || (file.size() - offset) / stride < static_cast<std::size_t>(rows)) return {};
  PixelImage image(width, rows);
  if (image.IsNull()) return {};
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = file.data() + offset + stride * static_cast<std::size_t>(bottomUp ? rows - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
      // The file stores blue, green, red; a fourth byte, at 32 bits, is ignored.
      image.Set(x, y, RGB(p[2], p[1], p[0]));
    }
  }
  return image;
}
