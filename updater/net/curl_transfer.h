// One job of a download batch on libcurl: the job's transfer rules
// (JobTransfer) fed from libcurl's callbacks, one easy handle per attempt.
#pragma once

#include <curl/curl.h>

#include <string>

#include "net/job_transfer.h"
#include "net/request_address.h"

void EnsureCurlReady();

// SSL_CERT_FILE's value, or empty.
std::string CurlCaFile();
// What decides which connections a handle may use (protocols, HTTP version,
// no proxy, the TLS checks and trust): the same on every handle, so that a
// connection one opened serves the next.
void SetCurlConnection(CURL* easy, const DownloadOptions& options, const std::string& caFile);

// How libcurl's `code` ends an attempt; `osError`: the system's error number
// of a failed connection attempt.
JobTransfer::Ending CurlEnding(CURLcode code, long osError);

class CurlTransfer {
 public:
  using Clock = JobTransfer::Clock;
  using Next = JobTransfer::Next;

  CurlTransfer(const DownloadJob& job, RequestAddress address, const DownloadOptions& options);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Sets `easy` up for the next attempt.
  void Prepare(CURL* easy);
  // After libcurl has ended the attempt with `code`: Done with `result()`, or
  // Retry once `notBefore()` has passed.
  Next Finish(CURLcode code);
  CURL* easy() const { return easy_; }
  DownloadResult result() const { return job_.result; }
  Clock::time_point notBefore() const { return job_.notBefore; }
  const std::wstring& failureCause() const { return job_.failureCause; }

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static int OnRequest(void* user, char*, char*, int, int);
  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  JobTransfer job_;
  const RequestAddress address_;
  const DownloadOptions& options_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string caFile_;
  char errorText_[CURL_ERROR_SIZE] = {};  // libcurl's words for a failed attempt
};
