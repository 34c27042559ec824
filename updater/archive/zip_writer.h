// Writes ZIP archives: each entry's local header and data as it is added
// (stored, or raw deflate at level 8), the central directory at Close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_output.h"
#include "archive/zip_result.h"

class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  ZipResult Create(void* target, std::uint32_t size, ZipSourceKind kind);
  // Kind FileName: `source` is a path; Handle: a pointer to a native handle;
  // Memory: `size` bytes; Folder: no source.
  ZipResult AddEntry(std::wstring_view name, const void* source, std::uint32_t size, ZipSourceKind kind);
  // Writes the central directory once; later calls give Ok.
  ZipResult Close();

  // The archive's length so far (counted from the start position).
  std::uint64_t BytesWritten() const { return written_; }

  // Names whose data is compressed already (".zip", ".gz", ...) are stored.
  static bool IsStoredSuffix(std::string_view storedName);
  // True when an archive of one entry named `name` holding `size` bytes needs
  // no ZIP64, whatever the bytes (deflate may make them a little longer).
  static bool OneEntryFits(std::uint64_t size, std::wstring_view name);

 private:
  struct Record {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t localFlags = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
    std::string name;
    std::string centralExtra;
  };
  class Source;

  bool WriteAll(const void* data, std::size_t length);
  static unsigned char* PutSharedHeaderFields(unsigned char* p, const Record& record, std::uint16_t flags,
                                              std::size_t extraLength);
  bool WriteLocalHeader(const Record& record, const std::string* localExtra);
  ZipResult WriteData(Source& source, Record& record);
  ZipResult FinishEntry(Record& record);
  bool WriteCentralRecord(const Record& record);
  bool WriteEndRecord(std::uint64_t centralStart, std::uint32_t entries);

  ZipOutput output_;
  bool created_ = false;
  bool centralWritten_ = false;
  ZipResult pending_ = ZipResult::Ok;
  std::uint64_t written_ = 0;
  std::vector<Record> records_;
};
