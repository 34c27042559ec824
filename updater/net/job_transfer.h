// One job of a download batch, whatever carries its requests: the headers of
// each attempt, the response head that decides what happens to the target,
// the target itself, and whether and when a failed attempt is tried again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/download_batch.h"
#include "platform/file.h"

// The longest chain of redirects that is followed.
inline constexpr int kMaxRedirects = 10;

class JobTransfer {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Next { Done, Retry };
  // How an attempt ended, as far as the connection is concerned.
  enum class Ending {
    Complete,  // the whole response arrived
    Broken,    // a reset, a stall, a connect time-out or a failed TLS handshake
    Failed,    // anything else, such as a refused connection or a stop asked for here
  };

  JobTransfer(const DownloadJob& job, const DownloadOptions& options);
  // What arrived so far stays in the file.
  ~JobTransfer();
  JobTransfer(const JobTransfer&) = delete;
  JobTransfer& operator=(const JobTransfer&) = delete;

  // Starts the next attempt; its request header lines ("Name: value"), with
  // a Range when it resumes the target.
  std::vector<std::string> StartAttempt();
  // Before each request of the attempt's redirect chain: false when the chain
  // would leave HTTPS for plain HTTP.
  bool OnRequest(bool secure);
  // A line of a response head, its status line included. Each response of a
  // redirect chain starts again with its status line.
  void OnHeaderLine(std::string_view line);
  // The head has ended; false: stop the transfer (an error status, a range
  // that does not continue the file, a file that cannot be opened).
  bool OnHeadEnd();
  // Bytes of the body; false: stop the transfer.
  bool OnBody(const char* data, std::size_t size);
  // After the attempt: Done with `result`, or Retry once `notBefore` has passed.
  // `carrierCause`: why the client ended the attempt, in its own words.
  Next Finish(Ending ending, const std::wstring& carrierCause = {});

  // A redirect that is to be followed: the response creates nothing.
  bool Redirects() const { return status_ >= 300 && status_ < 400 && !location_.empty(); }
  const std::string& location() const { return location_; }
  long status() const { return status_; }

  DownloadResult result = DOWNLOAD_NET_ERROR;
  // Why the last attempt failed: an answer's status, the system's error text
  // for the target, or the client's text.
  std::wstring failureCause;
  Clock::time_point notBefore;

 private:
  bool Begin();
  bool Store(const char* data, std::size_t size);
  bool Flush();
  bool Retryable(Ending ending) const;
  // A target of `bytes` would be longer than the job allows.
  bool Exceeds(std::int64_t bytes) const;
  // Where the body of the current response starts in the target.
  std::int64_t BodyStart() const { return status_ == 206 ? offset_ : 0; }
  std::wstring NetworkCause(const std::wstring& carrierCause) const;

  const DownloadJob& job_;
  const DownloadOptions& options_;
  int attempts_ = 0;
  std::string version_;      // the target's version when it holds part of a body
  std::int64_t offset_ = 0;  // bytes asked to be skipped (a Range request)

  // The response of the current attempt.
  long status_ = 0;
  std::string location_;
  bool secureSeen_ = false;
  std::string etag_;
  std::string lastModified_;
  std::int64_t rangeStart_ = -1;
  std::int64_t contentLength_ = -1;  // -1: not named
  std::int64_t bodyBytes_ = 0;
  bool began_ = false;
  bool fileError_ = false;
  bool mismatch_ = false;  // a partial answer that does not continue the file
  bool tooLong_ = false;   // cut at the job's byte limit

  platform::File file_;
  std::wstring fileCause_;  // why the target could not be opened or written
  std::vector<char> pending_;
};
