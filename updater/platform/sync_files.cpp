/*
 * Flushes a list of paths on up to 16 threads, which draw indexes from one shared counter until
 * the list runs out. A failure sets a shared flag but does not stop the remaining flushes.
 */
#include "platform/sync_files.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/file_system.h"

namespace platform {

namespace {

// Flushes in flight at once: enough for the disk to take them as one batch.
constexpr std::size_t kFlushers = 16;

bool FlushAll(const std::vector<std::wstring>& paths, bool (*flush)(const std::wstring&)) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> ok{true};
  const auto work = [&] {
    for (std::size_t i; (i = next++) < paths.size();)
      if (!flush(paths[i])) ok = false;
  };
  std::vector<std::thread> flushers;
  const std::size_t count = std::min(kFlushers, paths.size());
  // Starts at 1 because the caller works too: 40 paths give 15 extra threads, a single path none.
  for (std::size_t i = 1; i < count; ++i) flushers.emplace_back(work);
  work();
  // The threads use this function's locals, so they must end before it returns.
  for (std::thread& flusher : flushers) flusher.join();
  return ok;
}

}  // namespace

bool SyncFiles(const std::vector<std::wstring>& paths) { return FlushAll(paths, SyncFile); }

bool SyncFolders(const std::vector<std::wstring>& paths) { return FlushAll(paths, SyncFolder); }

}  // namespace platform
