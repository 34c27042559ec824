// One entry as the reader describes it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_time.h"

struct ZipEntryInfo {
  // Position in the central directory from 0; the entry count for index -1.
  std::int32_t index = 0;
  // As stored (folders included), decoded from the ANSI code page; at most 259 units.
  std::wstring name;
  std::uint32_t attributes = 0;  // Windows file attribute bits
  platform::FileTime accessTime = 0;
  platform::FileTime creationTime = 0;
  platform::FileTime modificationTime = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
};

// Windows file attribute bits as the entries carry them.
inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeHidden = 0x02;
inline constexpr std::uint32_t kAttributeSystem = 0x04;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeArchive = 0x20;
inline constexpr std::uint32_t kAttributeNormal = 0x80;
