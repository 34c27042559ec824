// The messages of an update run, from the worker to the window, and the run's result.
#pragma once

#include <cstdint>

inline constexpr unsigned WM_USER = 1024;
inline constexpr unsigned WM_UPDATE_BEGIN = WM_USER + 100;
inline constexpr unsigned WM_UPDATE_STEP = WM_USER + 101;
inline constexpr unsigned WM_UPDATE_DOWNLOADING = WM_USER + 102;
inline constexpr unsigned WM_UPDATE_UNPACKING = WM_USER + 103;
inline constexpr unsigned WM_UPDATE_COPYING = WM_USER + 104;
inline constexpr unsigned WM_UPDATE_REGISTERING = WM_USER + 105;
inline constexpr unsigned WM_UPDATE_SUCCEEDED = WM_USER + 106;
inline constexpr unsigned WM_UPDATE_FAILED = WM_USER + 107;
inline constexpr unsigned WM_UPDATE_FILL = WM_USER + 108;
inline constexpr unsigned WM_UPDATE_FILE_DONE = WM_USER + 110;

enum UpdateStatus : std::int32_t {
  UPDATE_OK = 0,
  UPDATE_ERR_MANIFEST = 1,
  UPDATE_ERR_DOWNLOAD = 2,
  UPDATE_ERR_UNPACK = 3,
  UPDATE_ERR_COPY = 4,
  // The driver's, not the engine's: the client could not be ended in windowed
  // mode, so nothing was installed.
  UPDATE_ERR_CLIENT_RUNNING = 5,
  // The driver's: no setup path, so no installation folder; nothing was written.
  // Mode "false" exits with 1 for it.
  UPDATE_ERR_NO_SETUP_PATH = 6,
};
