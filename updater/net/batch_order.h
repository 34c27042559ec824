// The order rules of a download batch: results are reported in list order,
// and the first failure in list order ends the batch; nothing behind it starts.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "net/download_result.h"

class BatchOrder {
 public:
  // The report of one job; false stops the batch there as a failure would
  // (the caller refuses what arrived).
  using Finished = std::function<bool(std::size_t, DownloadResult)>;

  // Jobs that never end count as DOWNLOAD_NET_ERROR.
  explicit BatchOrder(std::size_t count);

  void End(std::size_t i, DownloadResult result);
  bool Ended(std::size_t i) const { return ended_[i]; }
  // Whether job i may still start.
  bool MayStart(std::size_t i) const { return i < firstFailure_; }
  // Reports every job that can be reported now; false once the batch is
  // over (every job reported, a failure, or a report that stopped it).
  bool Report(const Finished& finished);
  // The first job not reported yet.
  std::size_t reported() const { return reported_; }
  const std::vector<DownloadResult>& results() const { return results_; }

 private:
  std::vector<DownloadResult> results_;
  std::vector<bool> ended_;
  std::size_t reported_ = 0;
  std::size_t firstFailure_;
};
