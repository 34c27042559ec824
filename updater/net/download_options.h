// How patient a download is and how many transfers run at once.
#pragma once

// A transfer that cannot connect within `connectSeconds`, or that receives
// nothing for `stallSeconds`, fails as a network error.
struct DownloadTimeouts {
  long connectSeconds = 60;
  long stallSeconds = 60;
};

// A transfer broken by a reset or a stall, or answered 502, 503 or 504, is
// tried again after a pause that doubles each time (1 s, 2 s, 4 s), resuming
// where it broke off when the server allows it.
struct DownloadRetry {
  int attempts = 4;  // in all, the first one included
  long firstPauseMs = 1000;
};

struct DownloadOptions {
  DownloadTimeouts timeouts;
  DownloadRetry retry;
  int transfers = 4;  // at once, each on a connection kept open for the next
};
