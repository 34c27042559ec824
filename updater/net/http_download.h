// One HTTP(S) GET whose response body is written to a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/download_observer.h"
#include "net/download_options.h"
#include "net/download_result.h"

class CHttpDownload {
 public:
  CHttpDownload() = default;
  virtual ~CHttpDownload() = default;
  CHttpDownload(const CHttpDownload&) = delete;
  CHttpDownload& operator=(const CHttpDownload&) = delete;

  // Blocks until the transfer has ended, retries included (DownloadOptions);
  // no connection stays open on return. The target is created only when the
  // final response begins and its status is below 400; an earlier failure
  // leaves an existing file untouched. An answer longer than `maxBytes` is
  // cut and fails.
  DownloadResult Download(const std::wstring& url, const std::wstring& targetPath,
                          std::optional<std::uint64_t> maxBytes = std::nullopt);
  void SetOptions(const DownloadOptions& options) { options_ = options; }
  // Sees the body's bytes as they arrive (null: nobody).
  void SetObserver(DownloadObserver* observer) { observer_ = observer; }
  // Why the last Download failed, for the log; empty after a success.
  const std::wstring& FailureCause() const { return failureCause_; }

 private:
  DownloadOptions options_;
  DownloadObserver* observer_ = nullptr;
  std::wstring failureCause_;
};
