// CRC-32 (ISO-HDLC, the checksum of ZIP and zlib) of buffers and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CRC_Ex {
 public:
  CRC_Ex();
  virtual ~CRC_Ex() = default;

  std::uint32_t Compute(const void* buffer, std::uint32_t length) const;
  // The CRC-32 so far, `crc`, continued over the next piece; 0 starts.
  static std::uint32_t Update(std::uint32_t crc, const void* buffer, std::size_t length);
  // 0 when the file cannot be read whole.
  std::uint32_t FileCrc(const std::wstring& path) const;
  // True when the file was read whole and its CRC-32 equals `expected`.
  bool CheckFile(const std::wstring& path, std::uint32_t expected) const;

  // The reflected lookup table of the polynomial 0x04C11DB7.
  std::uint32_t table[256];

 private:
  bool Checksum(const std::wstring& path, std::uint32_t& crc) const;
};
