// lmpublish's run: checks, packages, then Update.ini.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "publish_options.h"

inline constexpr int kPublishOk = 0;
inline constexpr int kPublishRefused = 1;  // refused or failed

struct PublishResult {
  int exitCode = kPublishOk;
  std::vector<std::string> problems;  // one line each
  std::size_t files = 0;
  std::size_t packages = 0;  // written in this run
  std::size_t deltas = 0;    // listed in Update.delta
};

// `progress` (done, total) is called from worker threads, one call at a time.
PublishResult Publish(const PublishOptions& options,
                      const std::function<void(std::size_t, std::size_t)>& progress = nullptr);
