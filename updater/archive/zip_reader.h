// Reads single-disk ZIP archives (stored and deflated entries) from a file, a
// caller's handle or memory. Entries are streamed; nothing is held whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "archive/zip_entry_info.h"
#include "archive/zip_input.h"
#include "archive/zip_result.h"

// Method, flags and CRC-32 of an entry's central record, for tools that check
// what the description leaves out.
struct ZipEntryFormat {
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
};

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Any result but Ok leaves the reader closed.
  ZipResult Open(const void* source, std::uint32_t size, ZipSourceKind kind);
  // Index -1 describes the archive: info.index is the entry count.
  ZipResult GetEntry(int index, ZipEntryInfo* info);
  ZipResult GetEntryFormat(int index, ZipEntryFormat* format);
  ZipResult FindEntry(std::wstring_view name, bool ignoreCase, int* index, ZipEntryInfo* info);
  // Memory targets take the entry piece by piece: MoreData until the last call gives Ok.
  ZipResult ExtractEntry(int index, const void* target, std::uint32_t size, ZipSourceKind kind);
  ZipResult Close();

 private:
  struct CentralRecord {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;  // time in the low half, date in the high half
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    std::uint16_t commentLength = 0;
    std::uint16_t diskNumberStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
  };
  struct LocalParts {
    std::uint64_t extraPosition = 0;  // absolute
    std::uint16_t extraLength = 0;
    std::uint64_t dataPosition = 0;  // absolute
  };
  class EntryStream;

  ZipResult FindEndRecord(std::uint64_t& position);
  ZipResult ReadEndRecord(std::uint64_t position);
  bool ReadCentralRecord(std::uint64_t position, CentralRecord& record, std::string* name,
                         std::size_t nameCapacity);
  void GoToFirstEntry();
  bool GoToNextEntry();
  bool GoToEntry(int index);
  bool CheckLocalHeader(const CentralRecord& record, LocalParts& parts);
  ZipResult Describe(int index, ZipEntryInfo& info);
  void ReadTimes(const std::string& extra, ZipEntryInfo& info) const;

  bool OpenEntryData();
  long long ReadEntryData(void* buffer, std::size_t length);
  void CloseEntryData();
  void CloseMemoryEntry();
  ZipResult ExtractToFileOrHandle(int index, const void* target, ZipSourceKind kind);
  ZipResult ExtractToMemory(int index, void* target, std::uint32_t size);
  void EnsureFolder(const std::wstring& path) const;

  bool open_ = false;
  ZipInput input_;
  std::wstring root_;
  std::uint32_t entryCount_ = 0;
  std::uint64_t shift_ = 0;
  std::uint32_t current_ = 0;
  std::uint64_t currentPosition_ = 0;
  bool currentValid_ = false;
  std::uint64_t endRecordPosition_ = 0;
  std::uint32_t centralSize_ = 0;
  std::uint32_t centralOffset_ = 0;
  CentralRecord record_;
  std::unique_ptr<EntryStream> entry_;
  int memoryEntry_ = -1;
  ZipEntryInfo cached_;
  int cachedIndex_ = -1;
};
