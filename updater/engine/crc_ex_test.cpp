/*
 * Holds the checksum class to known CRC-32 values and to a plain bytewise computation from its own
 * table. Buffers, continued pieces and files must all give the same result, and a file that cannot
 * be read must stay distinguishable from an empty one.
 */
#include "engine/crc_ex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <random>

#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// The plain table walk, to show that the table and the fast path agree.
std::uint32_t TableCrc(const CRC_Ex& c, const std::string& bytes) {
  // CRC-32 starts with all bits set and inverts the result at the end.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = (crc >> 8) ^ c.table[(crc ^ b) & 0xFF];
  return ~crc;
}

TEST(CrcEx, TableHasTheReflectedPolynomial) {
  CRC_Ex c;
  EXPECT_EQ(c.table[0], 0u);
  EXPECT_EQ(c.table[1], 0x77073096u);
  // Index 128 reflects to 1, so only the last of the eight shifts brings in the polynomial; the
  // entry is 0x04C11DB7 with its bits reversed.
  EXPECT_EQ(c.table[128], 0xEDB88320u);
  EXPECT_EQ(c.table[255], 0x2D02EF8Du);
}

TEST(CrcEx, CheckValueAndEmptyInput) {
  CRC_Ex c;
  EXPECT_EQ(c.Compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(c.Compute("", 0), 0u);
}

TEST(CrcEx, ComputeAgreesWithTheTableWalk) {
  CRC_Ex c;
  std::mt19937 rng(7);
  for (std::size_t size : {1u, 3u, 64u, 1000u, 65537u}) {
    std::string bytes(size, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng());
    EXPECT_EQ(c.Compute(bytes.data(), static_cast<std::uint32_t>(bytes.size())),
              TableCrc(c, bytes))
        << size;
  }
}

TEST(CrcEx, UpdateOverPiecesGivesTheCrcOfTheWhole) {
  CRC_Ex c;
  const std::string bytes = "123456789 and a few more bytes";
  // The text has 30 bytes, so cuts at 0 and 30 leave one piece empty.
  for (std::size_t cut : {0u, 1u, 9u, 30u}) {
    std::uint32_t crc = CRC_Ex::Update(0, bytes.data(), cut);
    crc = CRC_Ex::Update(crc, bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(crc, TableCrc(c, bytes)) << cut;
  }
  EXPECT_EQ(CRC_Ex::Update(0, "123456789", 9), 0xCBF43926u);
}

TEST(CrcEx, FileCrcReadsLargeFilesInPieces) {
  TempDir dir;
  // Three full pieces of 256 KiB and a short one of 17 bytes.
  std::string bytes(3 * 256 * 1024 + 17, '\0');
  std::mt19937 rng(1);
  for (char& ch : bytes) ch = static_cast<char>(rng());
  WriteFile(dir.Path("big"), bytes);
  CRC_Ex c;
  std::uint32_t expected = c.Compute(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(c.FileCrc(dir.WPath("big")), expected);
  EXPECT_TRUE(c.CheckFile(dir.WPath("big"), expected));
  EXPECT_FALSE(c.CheckFile(dir.WPath("big"), expected ^ 1));
}

TEST(CrcEx, MissingEmptyAndUnreadableFiles) {
  TempDir dir;
  CRC_Ex c;
  WriteFile(dir.Path("empty"), "");
  EXPECT_EQ(c.FileCrc(dir.WPath("missing")), 0u);
  // FileCrc gives 0 for both a missing and an empty file; only CheckFile tells them apart.
  EXPECT_FALSE(c.CheckFile(dir.WPath("missing"), 0));
  EXPECT_EQ(c.FileCrc(dir.WPath("empty")), 0u);
  EXPECT_TRUE(c.CheckFile(dir.WPath("empty"), 0));
  EXPECT_EQ(c.FileCrc(dir.wpath()), 0u);  // a folder is not a readable file
}

TEST(CrcEx, AFileHeldOpenForWritingIsStillRead) {
  TempDir dir;
  std::ofstream writer(dir.Path("busy"), std::ios::binary);
  writer << "123456789";
  // Without the flush the bytes could still sit in the stream's buffer.
  writer.flush();
  CRC_Ex c;
  EXPECT_EQ(c.FileCrc(dir.WPath("busy")), 0xCBF43926u);
}

}  // namespace
