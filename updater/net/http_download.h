// One HTTP(S) GET whose response body is written to a file.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

enum DownloadResult : std::int32_t {
  DOWNLOAD_OK = 0,          // the whole body was written and the file closed
  DOWNLOAD_NET_ERROR = 1,   // connecting, sending or receiving failed, or an error status
  DOWNLOAD_FILE_ERROR = 3,  // the target could not be opened or written
  DOWNLOAD_BAD_URL = 6,     // the address cannot be split into its parts
};

// A transfer that cannot connect within `connectSeconds`, or that receives
// nothing for `stallSeconds`, fails as a network error.
struct DownloadTimeouts {
  long connectSeconds = 60;
  long stallSeconds = 60;
};

class CHttpDownload {
 public:
  CHttpDownload() = default;
  virtual ~CHttpDownload();
  CHttpDownload(const CHttpDownload&) = delete;
  CHttpDownload& operator=(const CHttpDownload&) = delete;

  // Blocks until the transfer has ended; every handle is closed on return.
  // The target is created only when the final response begins and its status
  // is below 400; an earlier failure leaves an existing file untouched.
  DownloadResult Download(const std::wstring& url, const std::wstring& targetPath);
  void CloseHandles();
  // Why the last Download failed (libcurl's error text, the HTTP status or the
  // file system's error text); empty after a success.
  const std::wstring& FailureCause() const { return cause_; }
  void SetTimeouts(const DownloadTimeouts& timeouts) { timeouts_ = timeouts; }

 private:
  DownloadResult Failed(DownloadResult result, std::wstring cause);

  CURL* session_ = nullptr;
  curl_slist* headers_ = nullptr;
  DownloadTimeouts timeouts_;
  std::wstring cause_;
};
