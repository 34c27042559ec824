/*
 * Runs each download as a batch holding one job, then keeps that job's failure cause.
 */
#include "net/http_download.h"

#include "net/download_batch.h"

DownloadResult CHttpDownload::Download(const std::wstring& url, const std::wstring& targetPath,
                                       std::optional<std::uint64_t> maxBytes) {
  CDownloadBatch batch(options_);
  const DownloadResult result =
      batch.Run({DownloadJob{url, targetPath, L"", observer_, maxBytes}}, nullptr).front();
  // Copied now because the batch ends with this call.
  failureCause_ = batch.FailureCause(0);
  return result;
}
