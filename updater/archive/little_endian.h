// Little-endian numbers: the ZIP format's, and the 64-bit ones of the delta format.
#pragma once

#include <cstdint>

// Built from single bytes, so p needs no alignment and the host's byte order plays no part: 0x50
// 0x4B gives 0x4B50.
inline std::uint16_t GetLe16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetLe32(const unsigned char* p) {
  // Widened before the shift: a byte of 0x80 or more, shifted by 24 as a plain int, would run into
  // the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t GetLe64(const unsigned char* p) {
  return static_cast<std::uint64_t>(GetLe32(p)) | (static_cast<std::uint64_t>(GetLe32(p + 4)) << 32);
}

// Returns the position after the bytes written, so that calls can follow one another field by
// field; the caller provides the room.
inline unsigned char* PutLe16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  return p + 2;
}

inline unsigned char* PutLe32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
  return p + 4;
}

inline unsigned char* PutLe64(unsigned char* p, std::uint64_t v) {
  p = PutLe32(p, static_cast<std::uint32_t>(v));
  return PutLe32(p, static_cast<std::uint32_t>(v >> 32));
}
