// The layout of a delta: a fixed header, then three zlib streams.
//
//   0  "LMUDELTA"
//   8  u32 version (2), u32 reserved (0)
//  16  u64 old size, u64 new size
//  32  u32 CRC-32 of the old file, u32 CRC-32 of the new file
//  40  u64 compressed length of the control, difference and extra streams
//  64  the three streams, back to back; nothing follows them
//
// Numbers are little-endian. The control stream is a run of records of three
// u64: the move of the old position (two's complement) before the copy, the
// copy length (old bytes plus difference bytes, added modulo 256) and the
// extra length (bytes taken from the extra stream as they are).
//
// The difference stream covers all copies back to back as a run of segments:
// two LEB128 counts, unchanged bytes (difference zero) then changed bytes,
// followed by the changed bytes' differences. Copies are mostly unchanged
// bytes, which the applier then writes as it read them. A segment of nothing
// or a count above kMaxFileSize is invalid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace delta {

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kRecordSize = 24;
inline constexpr std::uint32_t kVersion = 2;
// Packages are plain ZIP, so no file is 4 GiB or larger.
inline constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFu;

struct Header {
  std::uint64_t oldSize = 0;
  std::uint64_t newSize = 0;
  std::uint32_t oldCrc = 0;
  std::uint32_t newCrc = 0;
  std::uint64_t controlLength = 0;
  std::uint64_t diffLength = 0;
  std::uint64_t extraLength = 0;
};

struct Record {
  std::int64_t seek = 0;
  std::uint64_t copy = 0;
  std::uint64_t extra = 0;
};

std::array<unsigned char, kHeaderSize> EncodeHeader(const Header& header);
// Nothing when the magic, the version or a size is wrong, or when the streams'
// lengths do not add up to `patchSize`.
std::optional<Header> DecodeHeader(const unsigned char* bytes, std::uint64_t patchSize);

void EncodeRecord(const Record& record, unsigned char* out);
Record DecodeRecord(const unsigned char* bytes);

// The segments of a difference stream, before compression.
std::vector<unsigned char> EncodeDifferences(std::span<const unsigned char> differences);

}  // namespace delta
