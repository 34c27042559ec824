// Signatures, record sizes and bits of the ZIP format that reader and writer share.
#pragma once

#include <cstdint>

namespace zipformat {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralRecordSignature = 0x02014b50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;

inline constexpr unsigned kLocalHeaderSize = 30;
inline constexpr unsigned kCentralRecordSize = 46;
inline constexpr unsigned kEndRecordSize = 22;
inline constexpr unsigned kDataDescriptorSize = 16;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint16_t kFlagMaximumCompression = 0x0002;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;

inline constexpr std::uint16_t kExtendedTimestampTag = 0x5455;  // "UT"

// Unix bits in the upper half of the external attributes.
inline constexpr std::uint32_t kUnixDirectory = 0x40000000;
inline constexpr std::uint32_t kUnixRegularFile = 0x80000000;
inline constexpr std::uint32_t kUnixOwnerRead = 0x01000000;
inline constexpr std::uint32_t kUnixOwnerWrite = 0x00800000;
inline constexpr std::uint32_t kUnixOwnerExecute = 0x00400000;

// Without ZIP64, sizes and offsets stay below this and entry counts below
// kEntryLimit: the all-ones values mean "see the ZIP64 record".
inline constexpr std::uint64_t kSizeLimit = 0xFFFFFFFF;
inline constexpr std::uint32_t kEntryLimit = 0xFFFF;

// Entry data moves through buffers of this size.
inline constexpr unsigned kDataBufferSize = 16384;

}  // namespace zipformat
