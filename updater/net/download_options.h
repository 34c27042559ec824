// How patient a download is and how many transfers run at once.
#pragma once

#include <functional>
#include <string>

#include "net/proxy_setting.h"

// A transfer that cannot connect within `connectSeconds` fails as a network
// error, and so does one that stalls: once it has run `stallSeconds`, fewer
// than `floorBytesPerSecond` × `stallSeconds` bytes came within the last
// `stallSeconds` (StallWatch).
struct DownloadTimeouts {
  long connectSeconds = 60;
  long stallSeconds = 60;
  long floorBytesPerSecond = 1024;
};

// A transfer broken by a reset, a stall, a failed connection attempt (a time-out,
// an unreachable network, a name not resolved), or answered 502, 503 or 504, is
// tried again after a pause that doubles each time (1 s, 2 s, 4 s), resuming
// where it broke off when the server allows it.
struct DownloadRetry {
  int attempts = 4;  // in all, the first one included
  long firstPauseMs = 1000;
};

struct DownloadOptions {
  DownloadTimeouts timeouts;
  DownloadRetry retry;
  // At once over HTTP/1.1, each on a connection kept open for the next; a
  // job pausing before its next attempt holds its place among them. Also the
  // most connections to one server.
  int transfers = 4;
  // At once once the server has answered over HTTP/2, all on one connection
  // as far as the server's own bound allows.
  int streams = 100;
  // The proxy the transfers go through (the system's by default).
  ProxySetting proxy = {};
  // Told, for the log, which proxy the transfers use and when an unreachable
  // one is left for direct connections; may be called from any of the
  // batch's threads. Empty: nobody is told.
  std::function<void(const std::wstring& line)> notice = {};
};
