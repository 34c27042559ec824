#include "engine/crc_ex.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/file.h"

namespace {

constexpr std::uint32_t Reflect(std::uint32_t value, int bits) {
  std::uint32_t r = 0;
  for (int i = 0; i < bits; ++i)
    if (value & (1u << i)) r |= 1u << (bits - 1 - i);
  return r;
}

// Built once by the compiler: engines and checkers are made per run and per test.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = Reflect(i, 8) << 24;
    for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) ? (v << 1) ^ 0x04C11DB7u : v << 1;
    table[i] = Reflect(v, 32);
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

// Files are read in pieces, so memory stays flat whatever their size.
constexpr std::size_t kPiece = 256 * 1024;

}  // namespace

CRC_Ex::CRC_Ex() { std::copy(kTable.begin(), kTable.end(), table); }

// zlib's crc32 gives the same result as the table walk, many times faster.
std::uint32_t CRC_Ex::Compute(const void* buffer, std::uint32_t length) const {
  if (length == 0) return 0;
  return static_cast<std::uint32_t>(crc32(0L, static_cast<const Bytef*>(buffer), length));
}

std::uint32_t CRC_Ex::Update(std::uint32_t crc, const void* buffer, std::size_t length) {
  const auto* bytes = static_cast<const Bytef*>(buffer);
  uLong value = crc;
  while (length > 0) {
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
    value = crc32(value, bytes, piece);
    bytes += piece;
    length -= piece;
  }
  return static_cast<std::uint32_t>(value);
}

bool CRC_Ex::Checksum(const std::wstring& path, std::uint32_t& crc) const {
  platform::File file = platform::File::Open(path, platform::File::Mode::Read);
  if (!file.IsOpen()) return false;
  std::int64_t size = file.Size();
  if (size < 0) return false;
  auto buffer = std::make_unique<unsigned char[]>(kPiece);
  uLong value = crc32(0L, Z_NULL, 0);
  std::int64_t left = size;
  while (left > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece));
    long long got = file.Read(buffer.get(), want);
    if (got <= 0) return false;  // short read: the file was not read whole
    value = crc32(value, buffer.get(), static_cast<uInt>(got));
    left -= got;
  }
  crc = static_cast<std::uint32_t>(value);
  return true;
}

std::uint32_t CRC_Ex::FileCrc(const std::wstring& path) const {
  std::uint32_t crc = 0;
  return Checksum(path, crc) ? crc : 0;
}

bool CRC_Ex::CheckFile(const std::wstring& path, std::uint32_t expected) const {
  std::uint32_t crc = 0;
  return Checksum(path, crc) && crc == expected;
}
