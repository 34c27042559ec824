// One job of a download batch on libcurl: its requests (one per attempt), the
// response headers that decide what happens to the target, and the target.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "net/download_batch.h"
#include "net/request_address.h"
#include "platform/file.h"

void EnsureCurlReady();

class CurlTransfer {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Next { Done, Retry };

  CurlTransfer(const DownloadJob& job, RequestAddress address, const DownloadOptions& options);
  // What arrived so far stays in the file.
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Sets `easy` up for the next attempt.
  void Prepare(CURL* easy);
  // After libcurl has ended the attempt with `code`: Done with `result`, or
  // Retry once `notBefore` has passed.
  Next Finish(CURLcode code);
  CURL* easy() const { return easy_; }

  DownloadResult result = DOWNLOAD_NET_ERROR;
  // Why the last attempt failed, in libcurl's or the system's words.
  std::wstring failureCause;
  Clock::time_point notBefore;

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static int OnRequest(void* user, char*, char*, int, int);

  bool Begin();
  bool Store(const char* data, std::size_t size);
  bool Flush();
  bool Retryable(CURLcode code) const;
  std::wstring NetworkCause(CURLcode code) const;

  const DownloadJob& job_;
  const RequestAddress address_;
  const DownloadOptions& options_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string caFile_;
  int attempts_ = 0;
  std::string version_;     // the target's version when it holds part of a body
  std::int64_t offset_ = 0;  // bytes asked to be skipped (a Range request)
  std::string range_;

  // The response of the current attempt.
  long status_ = 0;
  bool hasLocation_ = false;
  bool secureSeen_ = false;
  std::string etag_;
  std::string lastModified_;
  std::int64_t rangeStart_ = -1;
  bool began_ = false;
  bool fileError_ = false;
  bool mismatch_ = false;  // a partial answer that does not continue the file

  platform::File file_;
  std::wstring fileCause_;  // why the target could not be opened or written
  std::vector<char> pending_;
  char errorText_[CURL_ERROR_SIZE] = {};
};
