/*
 * Builds small bitmap files in memory, decodes them and compares single pixels or the empty
 * result. BmpFile writes the headers from a Header and appends the pixel bytes untouched, so each
 * test supplies its own row order and padding.
 */
#include "controls/bmp_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "archive/little_endian.h"

namespace {

// The defaults describe a file the decoder accepts, so a case spells out only the field it breaks.
struct Header {
  int width, height;
  unsigned bits = 24;
  std::uint32_t compression = 0;
  char magic = 'B';
};

// A file with the given header and `pixels` as its pixel bytes, rows as stored.
std::vector<std::uint8_t> BmpFile(const Header& h, const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> file(54 + pixels.size());
  file[0] = static_cast<std::uint8_t>(h.magic);
  file[1] = 'M';
  PutLe32(&file[2], static_cast<std::uint32_t>(54 + pixels.size()));
  // Pixels start right after the 14-byte file header and the 40-byte info header.
  PutLe32(&file[10], 54);
  PutLe32(&file[14], 40);
  PutLe32(&file[18], static_cast<std::uint32_t>(h.width));
  PutLe32(&file[22], static_cast<std::uint32_t>(h.height));
  PutLe16(&file[26], 1);
  PutLe16(&file[28], static_cast<std::uint16_t>(h.bits));
  PutLe32(&file[30], h.compression);
  std::copy(pixels.begin(), pixels.end(), file.begin() + 54);
  return file;
}

TEST(BmpDecoder, BottomUpRowsWithPaddingBecomeTopDownPixels) {
  // Two 24-bit pixels a row, padded to 8 bytes; the first stored row is the bottom one.
  std::vector<std::uint8_t> pixels{3, 2, 1, 6, 5, 4, 0, 0,  //
                                   30, 20, 10, 60, 50, 40, 0, 0};
  PixelImage image = DecodeBmp(BmpFile({2, 2}, pixels));
  ASSERT_EQ(image.width(), 2);
  ASSERT_EQ(image.height(), 2);
  // The second stored row comes out on top, and its bytes 30, 20, 10 are blue, green, red.
  EXPECT_EQ(image.At(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(image.At(1, 0), RGB(40, 50, 60));
  EXPECT_EQ(image.At(0, 1), RGB(1, 2, 3));
  EXPECT_EQ(image.At(1, 1), RGB(4, 5, 6));
}

TEST(BmpDecoder, TopDownThirtyTwoBitRows) {
  std::vector<std::uint8_t> pixels{3, 2, 1, 0, 6, 5, 4, 0};
  // The negative height marks rows stored from the top. One 32-bit pixel fills 4 bytes, so these
  // rows have no padding.
  PixelImage image = DecodeBmp(BmpFile({1, -2, 32}, pixels));
  ASSERT_EQ(image.height(), 2);
  EXPECT_EQ(image.At(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(image.At(0, 1), RGB(4, 5, 6));
}

TEST(BmpDecoder, AnythingElseGivesAnEmptyPicture) {
  const std::vector<std::uint8_t> row(8, 0);
  std::vector<std::uint8_t> cut = BmpFile({2, 1}, row);
  // Shorter than the 54 header bytes, though the magic letters are intact.
  cut.resize(30);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"not a bitmap", BmpFile({2, 1, 24, 0, 'X'}, row)},
      {"8 bits a pixel", BmpFile({2, 1, 8}, row)},
      {"run-length compressed", BmpFile({2, 1, 24, 1}, row)},
      {"no width", BmpFile({0, 1}, row)},
      {"no height", BmpFile({2, 0}, row)},
      {"a row short", BmpFile({2, 2}, row)},
      {"header cut", cut},
      {"empty", {}},
  };
  // The "a row short" case has 8 pixel bytes where two rows of 8 are declared: 8 / 8 = 1 row,
  // fewer than 2.
  for (const Case& c : cases) {
    EXPECT_TRUE(DecodeBmp(c.file).IsNull()) << c.name;
  }
}

}  // namespace
