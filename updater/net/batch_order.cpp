/*
 * Jobs may end in any order; Report hands their results on only as far as the list has ended
 * without a gap.
 */
#include "net/batch_order.h"

#include <algorithm>

BatchOrder::BatchOrder(std::size_t count)
    : results_(count, DOWNLOAD_NET_ERROR), ended_(count, false), firstFailure_(count) {}

void BatchOrder::End(std::size_t i, DownloadResult result) {
  results_[i] = result;
  ended_[i] = true;
  if (result != DOWNLOAD_OK) firstFailure_ = std::min(firstFailure_, i);
}

bool BatchOrder::Report(const Finished& finished) {
  while (reported_ < results_.size() && ended_[reported_]) {
    const std::size_t i = reported_++;
    const bool goOn = !finished || finished(i, results_[i]);
    if (results_[i] != DOWNLOAD_OK || !goOn) {
      // Also covers a DOWNLOAD_OK that finished refused, so that MayStart turns down everything
      // from i on.
      firstFailure_ = std::min(firstFailure_, i);
      return false;
    }
  }
  return reported_ < results_.size();
}
