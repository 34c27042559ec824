#include "net/job_transfer.h"

#include <algorithm>

#include "platform/error_text.h"
#include "platform/file_system.h"

namespace {

// Reads are small; the file gets fewer, larger writes.
constexpr std::size_t kWriteBlock = 256 * 1024;
// A long transfer flushes its bytes and records them in its tag this often,
// so that a run cut off by a power loss resumes behind them, not from zero.
constexpr std::uint64_t kCheckpointBytes = 8 * 1024 * 1024;
// An error page up to this size is read and dropped, so that its connection
// serves the next request; a longer one is cut off with its connection.
constexpr std::uint64_t kMaxErrorPage = 64 * 1024;

}  // namespace

JobTransfer::JobTransfer(const DownloadJob& job, const DownloadOptions& options)
    : job_(job),
      options_(options),
      stall_(std::chrono::seconds(options.timeouts.stallSeconds),
             static_cast<std::uint64_t>(std::max(0L, options.timeouts.floorBytesPerSecond))) {
  // A partial target of an earlier run is resumed only against the version it came from.
  if (!job_.resumePath.empty()) kept_ = ReadResumeTag(job_.resumePath).value_or(ResumeTag{});
}

JobTransfer::~JobTransfer() {
  // Cut off: what arrived is kept for a later run.
  if (Flush()) Checkpoint();
}

std::vector<std::string> JobTransfer::StartAttempt() {
  ++attempts_;
  head_ = ResponseHead{};
  secureSeen_ = requested_ = began_ = fileError_ = stalled_ = tooLong_ = errorPage_ = false;
  fault_ = Fault::None;
  fileCause_.clear();
  expectedBody_.reset();
  bodyBytes_ = 0;

  std::vector<std::string> headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
  offset_ = 0;
  if (!kept_.version.empty()) {
    // Only bytes that were on the disk when the tag was written are trusted.
    offset_ = std::min<std::uint64_t>(kept_.flushed, platform::FileSize(job_.targetPath).value_or(0));
    // A part that fills the limit leaves nothing to continue: it starts again.
    if (Exceeds(offset_ + 1)) offset_ = 0;
    if (offset_ > 0) {
      // The server sends the rest only while the file is still the version we hold.
      headers.push_back("Range: bytes=" + std::to_string(offset_) + "-");
      headers.push_back("If-Range: " + kept_.version);
    }
  }
  return headers;
}

bool JobTransfer::OnRequest(bool secure) {
  if (secureSeen_ && !secure) return false;
  // Time spent waiting for a free connection or stream is not a stall.
  if (!requested_) stall_.Start(Clock::now());
  requested_ = true;
  secureSeen_ = secureSeen_ || secure;
  return true;
}

void JobTransfer::OnHeaderLine(std::string_view line) {
  if (head_.Line(line)) bodyBytes_ = 0;
  stall_.Add(line.size(), Clock::now());
}

bool JobTransfer::OnHeadEnd() {
  if (head_.status == 0) {
    fault_ = Fault::Broken;  // no status line that can be read
    return false;
  }
  if (head_.status < 200) return true;  // an interim answer
  if (head_.status >= 400) return errorPage_ = true;  // an error page is not the file
  // A redirect that is followed creates nothing; the page of one that is not is not the file either.
  if (IsRedirect()) return Redirects();
  if (head_.contentLength && Exceeds(BodyStart() + *head_.contentLength)) {
    tooLong_ = true;  // refused before a byte is written
    return false;
  }
  return Begin();
}

bool JobTransfer::OnBody(const char* data, std::size_t size) {
  if (errorPage_) {
    bodyBytes_ += size;
    return bodyBytes_ <= kMaxErrorPage;
  }
  if (Exceeds(BodyStart() + bodyBytes_ + size)) {
    tooLong_ = true;
    return false;
  }
  if (!began_ && !Begin()) return false;
  bodyBytes_ += size;
  stall_.Add(size, Clock::now());
  // More than the answer named cannot be the rest of the file.
  if (expectedBody_ && bodyBytes_ > *expectedBody_) {
    fault_ = Fault::Broken;
    return false;
  }
  if (job_.observer) job_.observer->OnData(data, size);
  return Store(data, size);
}

bool JobTransfer::Stalled(Clock::time_point now) {
  stalled_ = stalled_ || (requested_ && stall_.Stalled(now));
  return stalled_;
}

// The response begins to fill the target: behind the bytes kept when it
// continues them, else from zero.
bool JobTransfer::Begin() {
  began_ = true;
  // A weak ETag cannot vouch for the bytes; the date then stands for the version.
  const std::string version =
      !head_.etag.empty() && head_.etag.rfind("W/", 0) != 0 ? head_.etag : head_.lastModified;
  if (head_.status == 206) return BeginPart(version);
  // The old tag goes first: it must never stand beside bytes of another version.
  if (!job_.resumePath.empty()) platform::DeleteFile(job_.resumePath);
  file_ = platform::File::Open(job_.targetPath, platform::File::Mode::CreateTruncate);
  fileError_ = !file_.IsOpen();
  if (fileError_) {
    fileCause_ = platform::LastErrorText();
    return false;
  }
  kept_ = {version, head_.contentLength, 0};
  expectedBody_ = head_.contentLength;
  written_ = 0;
  if (!job_.resumePath.empty() && !version.empty()) WriteResumeTag(job_.resumePath, kept_);
  if (job_.observer) job_.observer->OnBegin(0);
  pending_.reserve(kWriteBlock);
  return true;
}

// A partial answer must be exactly the rest of the file we hold: from our
// offset to the end of the same whole length, of the same version.
bool JobTransfer::BeginPart(const std::string& version) {
  const std::optional<ContentRange>& range = head_.contentRange;
  if (offset_ == 0 || !range) {
    fault_ = Fault::Broken;
    return false;
  }
  if ((!version.empty() && version != kept_.version) || (kept_.length && range->total != *kept_.length)) {
    fault_ = Fault::Changed;
    return false;
  }
  const std::uint64_t rest = range->last - range->first + 1;
  if (range->first != offset_ || range->last + 1 != range->total || (head_.contentLength && *head_.contentLength != rest)) {
    fault_ = Fault::Broken;
    return false;
  }
  file_ = platform::File::Open(job_.targetPath, platform::File::Mode::ReadWrite);
  // Bytes past the offset were never trusted.
  fileError_ = !file_.IsOpen() || !file_.SetSize(static_cast<std::int64_t>(offset_)) ||
               !file_.Seek(static_cast<std::int64_t>(offset_));
  if (fileError_) {
    fileCause_ = platform::LastErrorText();
    return false;
  }
  kept_.length = range->total;
  kept_.flushed = offset_;
  expectedBody_ = rest;
  written_ = offset_;
  if (job_.observer) job_.observer->OnBegin(offset_);
  pending_.reserve(kWriteBlock);
  return true;
}

bool JobTransfer::Store(const char* data, std::size_t size) {
  pending_.insert(pending_.end(), data, data + size);
  return pending_.size() < kWriteBlock || Flush();
}

bool JobTransfer::Flush() {
  if (!file_.IsOpen() || pending_.empty()) return !fileError_;
  if (file_.Write(pending_.data(), pending_.size()) != pending_.size()) {
    fileError_ = true;
    fileCause_ = platform::LastErrorText();
  }
  written_ += pending_.size();
  pending_.clear();
  if (!fileError_ && written_ - kept_.flushed >= kCheckpointBytes) Checkpoint();
  return !fileError_;
}

// The bytes written so far go to the disk, then the tag records them.
void JobTransfer::Checkpoint() {
  if (!file_.IsOpen() || job_.resumePath.empty() || kept_.version.empty() || !file_.Sync()) return;
  kept_.flushed = written_;
  WriteResumeTag(job_.resumePath, kept_);
}

bool JobTransfer::Exceeds(std::uint64_t bytes) const { return job_.maxBytes && bytes > *job_.maxBytes; }

bool JobTransfer::Retryable(Ending ending) const {
  if (tooLong_) return false;
  if (fault_ != Fault::None || stalled_) return true;
  if (head_.status >= 400) {
    // A range past the end: the file is not what we think it is; start again.
    if (head_.status == 416) return offset_ > 0;
    return head_.status == 502 || head_.status == 503 || head_.status == 504;
  }
  return ending == Ending::Broken;
}

std::wstring JobTransfer::NetworkCause(const std::wstring& carrierCause) const {
  // An answer ended from our side: the client's text would speak of that.
  const std::wstring status = std::to_wstring(head_.status);
  if (head_.status >= 400) return L"the server answered " + status;
  if (IsRedirect() && (head_.location.empty() || carrierCause.empty()))
    return L"the server answered " + status + L", a redirect that is not followed";
  if (tooLong_) return L"longer than the " + std::to_wstring(*job_.maxBytes) + L" bytes allowed";
  if (fault_ == Fault::Changed) return L"the file changed on the server while it was fetched";
  if (fault_ == Fault::Broken) return L"the answer is not the rest of the file that was asked for";
  if (stalled_)
    return L"fewer than " + std::to_wstring(options_.timeouts.floorBytesPerSecond) + L" bytes a second came for " +
           std::to_wstring(options_.timeouts.stallSeconds) + L" s";
  if (!carrierCause.empty()) return carrierCause;
  return began_ && expectedBody_ && bodyBytes_ < *expectedBody_ ? L"the connection ended before the whole body"
                                                               : L"the transfer failed";
}

JobTransfer::Next JobTransfer::Finish(Ending ending, const std::wstring& carrierCause) {
  // An answer that is not the file, or a body cut short, is never complete,
  // whatever the client made of it.
  if (ending == Ending::Complete && (head_.status >= 300 || head_.status < 200)) ending = Ending::Failed;
  if (ending == Ending::Complete && !began_ && !Begin()) ending = Ending::Failed;
  if (ending == Ending::Complete && expectedBody_ && bodyBytes_ < *expectedBody_) ending = Ending::Broken;
  const bool flushed = Flush();
  if (!flushed || fileError_) {
    file_.Close();
    pending_ = {};
    result = DOWNLOAD_FILE_ERROR;
    failureCause = fileCause_;
    return Next::Done;
  }
  if (ending == Ending::Complete) {
    if (!file_.Close()) {
      result = DOWNLOAD_FILE_ERROR;
      failureCause = platform::LastErrorText();
      return Next::Done;
    }
    pending_ = {};
    if (!job_.resumePath.empty()) platform::DeleteFile(job_.resumePath);
    const bool accepted = !job_.observer || job_.observer->Accepts();
    result = accepted ? DOWNLOAD_OK : DOWNLOAD_REFUSED;
    failureCause = accepted ? L"" : L"the file is not the one expected";
    return Next::Done;
  }
  Checkpoint();
  file_.Close();
  // A job that waits for its next attempt holds no buffer.
  pending_ = {};
  result = DOWNLOAD_NET_ERROR;
  failureCause = NetworkCause(carrierCause);
  if (attempts_ >= options_.retry.attempts || !Retryable(ending)) return Next::Done;
  const bool fromZero = fault_ == Fault::Changed || head_.status == 416;
  if (fromZero) kept_ = ResumeTag{};
  // Starting over needs no pause; a troubled server gets a longer one each time.
  const long pause = fromZero ? 0 : options_.retry.firstPauseMs << (attempts_ - 1);
  notBefore = Clock::now() + std::chrono::milliseconds(pause);
  return Next::Retry;
}
