// Test helper: builds ZIP archives byte by byte, including damaged ones, so the
// reader is tested against bytes it did not write itself.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Tests name only the entry fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace testzip {

inline void Put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Compresses in one call: the output is sized with deflateBound beforehand, so Z_FINISH can
// complete without a second round, and is then cut to total_out. The negative window bits make
// zlib leave out its own header and checksum, as ZIP method 8 expects.
inline std::string RawDeflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::uint32_t Crc(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// "UT" block with the given flags and times.
inline std::string UtBlock(std::uint8_t flags, const std::vector<std::int32_t>& times) {
  std::string s;
  Put16(s, 0x5455);
  // The length counts the flags byte and four bytes for each time: two times give 1 + 8 = 9. The
  // flags are not compared with the number of times, so a test can make them disagree.
  Put16(s, static_cast<std::uint32_t>(1 + 4 * times.size()));
  s.push_back(static_cast<char>(flags));
  for (std::int32_t t : times) Put32(s, static_cast<std::uint32_t>(t));
  return s;
}

// One file to put in the archive. The defaults describe a consistent stored entry; the optional
// fields replace single values, so that the local header, the central record and the data can
// contradict each other.
struct Entry {
  std::string name;
  std::string data;  // uncompressed
  std::uint16_t method = 0;
  std::uint32_t external = 0x81A40000;  // regular file, rw-r--r--
  std::uint16_t dosTime = (12 << 11) | (30 << 5);
  std::uint16_t dosDate = (41 << 9) | (6 << 5) | 15;  // 2021-06-15
  std::string localExtra;
  // Despite the name, Build writes these flags to the central record as well.
  std::uint16_t localFlags = 0;
  bool descriptor = false;  // sizes and CRC-32 in a descriptor, zero in the local header
  // The compressed size is taken from these bytes, while the CRC-32 and the uncompressed size
  // still come from `data`.
  std::optional<std::string> payload;  // bytes stored instead of the encoded data
  std::optional<std::uint32_t> localCrc;
  std::optional<std::uint16_t> localMethod;
  std::optional<std::uint16_t> localNameLength;
  std::optional<std::uint32_t> centralUncompressed;
};

struct Options {
  std::string prefix;   // bytes in front; offsets stay relative to the archive
  std::string comment;
  std::optional<std::uint16_t> diskNumber;
  std::optional<std::uint16_t> entriesHere;
  std::optional<std::uint32_t> centralOffset;
};

// Collects local headers with their data in one string and the central directory in another during
// the same pass, then joins the prefix, both parts and the end record. Nothing is validated, and
// counts and sizes are narrowed to the width of their fields.
inline std::string Build(const std::vector<Entry>& entries, const Options& options = {}) {
  std::string body, central;
  for (const Entry& e : entries) {
    const std::string encoded = e.payload ? *e.payload : (e.method == 8 ? RawDeflate(e.data) : e.data);
    const std::uint32_t crc = Crc(e.data);
    const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
    const std::uint16_t flags = static_cast<std::uint16_t>(e.localFlags | (e.descriptor ? 8 : 0));
    body += "PK\x03\x04";
    Put16(body, 20);
    Put16(body, flags);
    Put16(body, e.localMethod.value_or(e.method));
    Put16(body, e.dosTime);
    Put16(body, e.dosDate);
    Put32(body, e.descriptor ? 0 : e.localCrc.value_or(crc));
    Put32(body, e.descriptor ? 0 : static_cast<std::uint32_t>(encoded.size()));
    Put32(body, e.descriptor ? 0 : static_cast<std::uint32_t>(e.data.size()));
    Put16(body, e.localNameLength.value_or(static_cast<std::uint16_t>(e.name.size())));
    Put16(body, static_cast<std::uint32_t>(e.localExtra.size()));
    body += e.name + e.localExtra + encoded;
    if (e.descriptor) {
      body += "PK\x07\x08";
      Put32(body, crc);
      Put32(body, static_cast<std::uint32_t>(encoded.size()));
      Put32(body, static_cast<std::uint32_t>(e.data.size()));
    }
    central += "PK\x01\x02";
    Put16(central, 0x0314);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, e.method);
    Put16(central, e.dosTime);
    Put16(central, e.dosDate);
    Put32(central, crc);
    Put32(central, static_cast<std::uint32_t>(encoded.size()));
    Put32(central, e.centralUncompressed.value_or(static_cast<std::uint32_t>(e.data.size())));
    Put16(central, static_cast<std::uint32_t>(e.name.size()));
    // These four fields are zero: no extra field, no entry comment, first disk, no internal
    // attributes. A block in localExtra can therefore be found only through the local header.
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, e.external);
    Put32(central, offset);
    central += e.name;
  }
  std::string out = options.prefix + body + central;
  out += "PK\x05\x06";
  Put16(out, options.diskNumber.value_or(0));
  Put16(out, 0);
  // Replaces only the count for this disk; the total that follows stays true.
  Put16(out, options.entriesHere.value_or(static_cast<std::uint16_t>(entries.size())));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  // By default this is the length of the local part alone. Behind a prefix of 3000 bytes the
  // directory lies 3000 bytes further on than stated, and a reader has to work out the shift.
  Put32(out, options.centralOffset.value_or(static_cast<std::uint32_t>(body.size())));
  Put16(out, static_cast<std::uint32_t>(options.comment.size()));
  out += options.comment;
  return out;
}

}  // namespace testzip
