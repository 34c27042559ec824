/*
 * Turns the header, the records and the difference bytes into their stored form and, for the first
 * two, back. DecodeHeader does the checking: magic, version, sizes and stream lengths must all fit
 * before a caller gets a Header. DecodeRecord checks nothing, because a record's limits depend on
 * the positions reached so far, which the applier knows. EncodeDifferences chooses where segments
 * begin and end; a reader must not rely on that choice.
 */
#include "delta/delta_format.h"

#include <cstring>

#include "archive/little_endian.h"

namespace delta {
namespace {

constexpr char kMagic[8] = {'L', 'M', 'U', 'D', 'E', 'L', 'T', 'A'};
// Fewer unchanged bytes than this stay inside a run of changed ones: a
// segment's two counts would cost about as much.
constexpr std::size_t kMinUnchangedRun = 8;

// LEB128, low seven bits first, with the top bit set on all but the last byte: 300 becomes AC 02.
// Zero still takes one byte.
void PutCount(std::uint64_t value, std::vector<unsigned char>& out) {
  for (; value >= 0x80; value >>= 7) out.push_back(static_cast<unsigned char>(value | 0x80));
  out.push_back(static_cast<unsigned char>(value));
}

std::size_t ZerosFrom(std::span<const unsigned char> bytes, std::size_t at) {
  std::size_t end = at;
  while (end < bytes.size() && bytes[end] == 0) ++end;
  return end - at;
}

}  // namespace

std::array<unsigned char, kHeaderSize> EncodeHeader(const Header& header) {
  std::array<unsigned char, kHeaderSize> out{};
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  unsigned char* p = out.data() + sizeof kMagic;
  p = PutLe32(p, kVersion);
  p = PutLe32(p, 0);
  p = PutLe64(p, header.oldSize);
  p = PutLe64(p, header.newSize);
  p = PutLe32(p, header.oldCrc);
  p = PutLe32(p, header.newCrc);
  p = PutLe64(p, header.controlLength);
  p = PutLe64(p, header.diffLength);
  PutLe64(p, header.extraLength);
  return out;
}

// `bytes` must hold kHeaderSize bytes whenever `patchSize` says so; the size is tested first, so a
// shorter patch is not read.
std::optional<Header> DecodeHeader(const unsigned char* bytes, std::uint64_t patchSize) {
  if (patchSize < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (GetLe32(bytes + 8) != kVersion || GetLe32(bytes + 12) != 0) return std::nullopt;
  Header header;
  header.oldSize = GetLe64(bytes + 16);
  header.newSize = GetLe64(bytes + 24);
  header.oldCrc = GetLe32(bytes + 32);
  header.newCrc = GetLe32(bytes + 36);
  header.controlLength = GetLe64(bytes + 40);
  header.diffLength = GetLe64(bytes + 48);
  header.extraLength = GetLe64(bytes + 56);
  if (header.oldSize > kMaxFileSize || header.newSize > kMaxFileSize) return std::nullopt;
  // Each length is checked against what is left, so the sum cannot overflow.
  std::uint64_t left = patchSize - kHeaderSize;
  for (std::uint64_t length : {header.controlLength, header.diffLength, header.extraLength}) {
    if (length > left) return std::nullopt;
    left -= length;
  }
  if (left != 0) return std::nullopt;
  return header;
}

void EncodeRecord(const Record& record, unsigned char* out) {
  // The cast keeps the two's complement bits, so -10 is stored as 2^64 - 10 and DecodeRecord's
  // cast back restores it.
  out = PutLe64(out, static_cast<std::uint64_t>(record.seek));
  out = PutLe64(out, record.copy);
  PutLe64(out, record.extra);
}

Record DecodeRecord(const unsigned char* bytes) {
  Record record;
  record.seek = static_cast<std::int64_t>(GetLe64(bytes));
  record.copy = GetLe64(bytes + 8);
  record.extra = GetLe64(bytes + 16);
  return record;
}

// Each pass takes at least one byte, a zero or a changed one, so no segment is empty, which the
// applier would refuse.
std::vector<unsigned char> EncodeDifferences(std::span<const unsigned char> differences) {
  std::vector<unsigned char> out;
  for (std::size_t at = 0; at < differences.size();) {
    const std::size_t unchanged = ZerosFrom(differences, at);
    const std::size_t changedStart = at + unchanged;
    std::size_t changedEnd = changedStart;
    while (changedEnd < differences.size()) {
      const std::size_t zeros = ZerosFrom(differences, changedEnd);
      // Zeros at the very end stop the run however few they are: 01 00 00 becomes the segments 0,
      // 1, 01 and 2, 0, which spares storing them.
      if (zeros >= kMinUnchangedRun || changedEnd + zeros == differences.size()) break;
      // Takes in the short run of zeros and the byte after it, which exists and is not zero
      // because of the check above: 01 00 00 01 stays one run of four.
      changedEnd += zeros + 1;
    }
    PutCount(unchanged, out);
    PutCount(changedEnd - changedStart, out);
    out.insert(out.end(), differences.begin() + static_cast<std::ptrdiff_t>(changedStart),
               differences.begin() + static_cast<std::ptrdiff_t>(changedEnd));
    at = changedEnd;
  }
  return out;
}

}  // namespace delta
