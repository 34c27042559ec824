// The address a download requests, built from the updater's URL form.
#pragma once

#include <string>
#include <string_view>

#include "net/download_result.h"

struct RequestAddress {
  DownloadResult refused = DOWNLOAD_OK;  // not DOWNLOAD_OK: no request can be made
  std::string address;                   // "http(s)://host:port/path", path encoded
  bool secure = false;
  std::wstring refusal;  // why no request can be made, for the log
};

// Only http and https (in any letter case), no user name, a port of digits
// from 1 to 65535 (the scheme's own when none is named).
RequestAddress MakeRequestAddress(std::wstring_view url);
