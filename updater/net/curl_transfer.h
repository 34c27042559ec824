// One job of a download batch on libcurl: the job's transfer rules
// (JobTransfer) fed from libcurl's callbacks, one easy handle per attempt.
#pragma once

#include <curl/curl.h>

#include <string>

#include "net/job_transfer.h"
#include "net/proxy_route.h"
#include "net/request_address.h"

void EnsureCurlReady();

// SSL_CERT_FILE's value, or empty.
std::string CurlCaFile();
// What decides which connections a handle may use (protocols, HTTP version,
// the proxy of `route` and nothing the environment says beside it, the TLS
// checks and trust): the same on every handle of a route, so that a
// connection one opened serves the next.
void SetCurlConnection(CURL* easy, const DownloadOptions& options, const std::string& caFile, const ProxyRoute& route);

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

  // Sets `easy` up for the next attempt, through `route`.
  void Prepare(CURL* easy, const ProxyRoute& route);
  // After libcurl has ended the attempt with `code`: Done with `result()`, or
  // Retry once `notBefore()` has passed. With `mayGoDirect`, an attempt that
  // could not reach its proxy is tried again at once (the batch then routes
  // it direct), costing one of its attempts.
  Next Finish(CURLcode code, bool mayGoDirect);
  // Why the last attempt's proxy could not be reached; empty when it could.
  const std::wstring& proxyFailure() const { return proxyFailure_; }
  CURL* easy() const { return easy_; }
  const std::string& address() const { return address_.address; }
  DownloadResult result() const { return job_.result; }
  Clock::time_point notBefore() const { return job_.notBefore; }
  const std::wstring& failureCause() const { return job_.failureCause; }

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static int OnRequest(void* user, char*, char*, int, int);
  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  // The cause of an attempt that went through a proxy, naming the proxy.
  std::wstring ProxyCause(CURLcode code, const std::wstring& carrierCause, JobTransfer::Ending& ending);
  bool CredentialsGiven() const;

  JobTransfer job_;
  const RequestAddress address_;
  ProxyRoute route_;
  std::wstring proxyFailure_;
  const DownloadOptions& options_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string caFile_;
  char errorText_[CURL_ERROR_SIZE] = {};  // libcurl's words for a failed attempt
};
