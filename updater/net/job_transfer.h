// One job of a download batch, whatever carries its requests: the headers of
// each attempt, the response head that decides what happens to the target,
// the target itself, and whether and when a failed attempt is tried again.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/download_batch.h"
#include "net/response_head.h"
#include "net/resume_tag.h"
#include "net/stall_watch.h"
#include "platform/file.h"

// The longest chain of redirects that is followed.
inline constexpr int kMaxRedirects = 10;

class JobTransfer {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Next { Done, Retry };
  // How an attempt ended, as far as the connection is concerned.
  enum class Ending {
    Complete,  // the connection says the response is over
    Broken,    // a reset, a stall, a failed connection attempt or TLS handshake
    Failed,    // anything else, such as a refused connection or a stop asked for here
  };

  JobTransfer(const DownloadJob& job, const DownloadOptions& options);
  // What arrived so far stays in the file, flushed, and the tag says how much.
  ~JobTransfer();
  JobTransfer(const JobTransfer&) = delete;
  JobTransfer& operator=(const JobTransfer&) = delete;

  // Starts the next attempt; its request header lines ("Name: value"), with
  // a Range when it resumes the target.
  std::vector<std::string> StartAttempt();
  // Before each request of the attempt's redirect chain: false when the chain
  // would leave HTTPS for plain HTTP. The stall watch starts at the first.
  bool OnRequest(bool secure);
  // A line of a response head, its status line included. Each response of a
  // redirect chain starts again with its status line.
  void OnHeaderLine(std::string_view line);
  // The head has ended; false: stop the transfer (a redirect that is not
  // followed, a range that does not continue the file, a file that cannot be
  // opened). After an error status the transfer goes on: a short page is read
  // and dropped, so that the connection stays open, and the attempt fails.
  bool OnHeadEnd();
  // Bytes of the body; false: stop the transfer.
  bool OnBody(const char* data, std::size_t size);
  // Whether the attempt has stalled by now (StallWatch), never before its
  // first request (connecting has its own time-out); it then ends as Broken.
  bool Stalled(Clock::time_point now);
  // After the attempt: Done with `result`, or Retry once `notBefore` has passed.
  // `carrierCause`: why the client ended the attempt, in its own words.
  Next Finish(Ending ending, const std::wstring& carrierCause = {});

  // A redirect that is to be followed: the response creates nothing.
  bool Redirects() const { return IsRedirect() && !head_.location.empty(); }
  const std::string& location() const { return head_.location; }
  long status() const { return head_.status; }

  DownloadResult result = DOWNLOAD_NET_ERROR;
  // Why the last attempt failed: an answer's status, the system's error text
  // for the target, or the client's text.
  std::wstring failureCause;
  Clock::time_point notBefore;

 private:
  // A partial answer that cannot continue the file.
  enum class Fault {
    None,
    Broken,   // not the rest we asked for: tried again
    Changed,  // another version or length: started again from zero
  };

  bool IsRedirect() const { return head_.status >= 300 && head_.status < 400; }
  bool Begin();
  bool BeginPart(const std::string& version);
  bool Store(const char* data, std::size_t size);
  bool Flush();
  void Checkpoint();
  bool Retryable(Ending ending) const;
  // A target of `bytes` would be longer than the job allows.
  bool Exceeds(std::uint64_t bytes) const;
  // Where the body of the current response starts in the target.
  std::uint64_t BodyStart() const { return head_.status == 206 ? offset_ : 0; }
  std::wstring NetworkCause(const std::wstring& carrierCause) const;

  const DownloadJob& job_;
  const DownloadOptions& options_;
  int attempts_ = 0;
  // What the target holds: its version, whole length and bytes on the disk.
  ResumeTag kept_;
  std::uint64_t offset_ = 0;  // bytes asked to be skipped (a Range request)

  // The response of the current attempt.
  ResponseHead head_;
  bool secureSeen_ = false;
  bool requested_ = false;
  std::optional<std::uint64_t> expectedBody_;
  std::uint64_t bodyBytes_ = 0;
  bool began_ = false;
  bool fileError_ = false;
  Fault fault_ = Fault::None;
  bool tooLong_ = false;  // cut at the job's byte limit
  bool errorPage_ = false;  // the body is an error page, dropped
  bool stalled_ = false;
  StallWatch stall_;

  platform::File file_;
  std::uint64_t written_ = 0;  // bytes of the target written so far
  std::wstring fileCause_;     // why the target could not be opened or written
  std::vector<char> pending_;
};
