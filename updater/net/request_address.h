// The address a download requests, built from the updater's URL form.
#pragma once

#include <string>
#include <string_view>

#include "net/download_result.h"

struct RequestAddress {
  DownloadResult refused = DOWNLOAD_OK;  // not DOWNLOAD_OK: no request can be made
  std::string address;                   // "http(s)://host:port/path", path encoded
  bool secure = false;
};

RequestAddress MakeRequestAddress(std::wstring_view url);
// Why no request could be made, for the log.
std::wstring RefusalCause(DownloadResult refused);
