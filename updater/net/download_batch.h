// Downloads of many files over a few kept-open connections, several at once
// (many streams on one connection where the server speaks HTTP/2), each
// retried and resumed after a broken transfer (see DownloadOptions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/download_observer.h"
#include "net/download_options.h"
#include "net/download_result.h"

struct DownloadJob {
  std::wstring url;
  // Created only when a response below 400 begins; an earlier failure leaves
  // an existing file untouched. What arrived before a failure stays in it.
  std::wstring targetPath;
  // Where the version (ETag or Last-Modified) of a partial target is kept, so
  // that a later run resumes it; empty: a partial target from an earlier run
  // is fetched again from zero. Removed once the target is whole.
  std::wstring resumePath;
  DownloadObserver* observer = nullptr;
  // The most bytes the target may hold; a longer answer is cut and the
  // transfer fails (not retried). None: no bound.
  std::optional<std::uint64_t> maxBytes = std::nullopt;
};

class CDownloadBatch {
 public:
  explicit CDownloadBatch(const DownloadOptions& options = {});
  // Closes the connections kept open.
  ~CDownloadBatch();
  CDownloadBatch(const CDownloadBatch&) = delete;
  CDownloadBatch& operator=(const CDownloadBatch&) = delete;

  // Reports in list order: `finished(i, result)` runs on the calling thread
  // once job i and every job before it have ended. The batch stops at the
  // first failure in list order (a refused job's included), or where
  // `finished` returns false; transfers still running then are cut off (their
  // targets stay resumable). Returns every job's result; one that was cut off
  // or never started counts as DOWNLOAD_NET_ERROR. Returns within about a
  // second of the stop. The connections stay open for the next Run of the
  // same batch, so that its requests need no new connection.
  std::vector<DownloadResult> Run(const std::vector<DownloadJob>& jobs,
                                  const std::function<bool(std::size_t, DownloadResult)>& finished);
  // Why job `job` of the last run failed (libcurl's text, an answer's status,
  // the system's error text), from when it is reported; empty for one that did
  // not fail or was cut off.
  const std::wstring& FailureCause(std::size_t job) const { return causes_[job]; }

 private:
  // The open connections between runs (libcurl's multi handle, WinINet's session).
  struct Connections;

  DownloadOptions options_;
  std::vector<std::wstring> causes_;
  std::unique_ptr<Connections> connections_;
};
