// The outcome of one download, as the engine logs it.
#pragma once

#include <cstdint>

enum DownloadResult : std::int32_t {
  DOWNLOAD_OK = 0,          // the whole body was written and the file closed
  DOWNLOAD_NET_ERROR = 1,   // connecting, sending or receiving failed, or an error status
  DOWNLOAD_FILE_ERROR = 3,  // the target could not be opened or written
  DOWNLOAD_BAD_URL = 6,     // the address cannot be split into its parts, or is not one we fetch
  DOWNLOAD_REFUSED = 7,     // the whole body arrived, but its observer refused it
};
