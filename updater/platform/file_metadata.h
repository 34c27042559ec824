// What an open file tells about itself, and setting its times.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "platform/file_time.h"

namespace platform {

struct FileMetadata {
  bool isDirectory = false;
  bool readOnly = false;       // the owner may not write
  bool ownerExecute = false;   // the owner may run it
  std::uint64_t size = 0;
  FileTime accessTime = 0;        // UTC
  FileTime modificationTime = 0;  // UTC
  FileTime creationTime = 0;      // UTC; the birth time, else the last write
};

bool DescribeFile(const File& file, FileMetadata& metadata);

// A time of 0 leaves that time unchanged. There is no creation time to set.
bool SetFileTimes(const File& file, FileTime accessTime, FileTime modificationTime);

}  // namespace platform
