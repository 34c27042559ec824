#include "net/job_transfer.h"

#include "net/resume_tag.h"
#include "platform/ascii_case.h"
#include "platform/error_text.h"
#include "platform/file_system.h"

namespace {

// Reads are small; the file gets fewer, larger writes.
constexpr std::size_t kWriteBlock = 256 * 1024;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (platform::AsciiUpper(text[i]) != platform::AsciiUpper(prefix[i])) return false;
  return true;
}

// The value of a header line "Name: value\r\n", without the blanks around it.
std::string HeaderValue(std::string_view line, std::size_t nameLength) {
  std::string_view value = line.substr(nameLength);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  return std::string(value);
}

// Leading decimal digits, -1 when there are none.
std::int64_t Number(std::string_view text) {
  std::int64_t value = -1;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = (value < 0 ? 0 : value * 10) + (c - '0');
  }
  return value;
}

// The first byte of "bytes FIRST-LAST/LENGTH", or -1.
std::int64_t RangeStart(std::string_view value) {
  if (!StartsWithNoCase(value, "bytes ")) return -1;
  std::int64_t start = 0;
  std::size_t i = 6;
  if (i >= value.size() || value[i] < '0' || value[i] > '9') return -1;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) start = start * 10 + (value[i] - '0');
  return i < value.size() && value[i] == '-' ? start : -1;
}

}  // namespace

JobTransfer::JobTransfer(const DownloadJob& job, const DownloadOptions& options) : job_(job), options_(options) {
  // A partial target of an earlier run is resumed only against the version it came from.
  if (!job_.resumePath.empty()) version_ = ReadResumeTag(job_.resumePath);
}

JobTransfer::~JobTransfer() { Flush(); }

std::vector<std::string> JobTransfer::StartAttempt() {
  ++attempts_;
  status_ = 0;
  secureSeen_ = began_ = fileError_ = mismatch_ = tooLong_ = false;
  fileCause_.clear();
  location_.clear();
  etag_.clear();
  lastModified_.clear();
  rangeStart_ = -1;

  std::vector<std::string> headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
  offset_ = 0;
  if (!version_.empty()) {
    std::int64_t kept = static_cast<std::int64_t>(platform::FileSize(job_.targetPath).value_or(0));
    // A part that fills the limit leaves nothing to continue: it starts again.
    if (kept > 0 && !Exceeds(kept + 1)) {
      // The server sends the rest only while the file is still the version we hold.
      offset_ = kept;
      headers.push_back("Range: bytes=" + std::to_string(kept) + "-");
      headers.push_back("If-Range: " + version_);
    }
  }
  return headers;
}

bool JobTransfer::OnRequest(bool secure) {
  if (secureSeen_ && !secure) return false;
  secureSeen_ = secureSeen_ || secure;
  return true;
}

void JobTransfer::OnHeaderLine(std::string_view line) {
  if (StartsWithNoCase(line, "HTTP/")) {
    status_ = 0;
    location_.clear();
    etag_.clear();
    lastModified_.clear();
    rangeStart_ = -1;
    contentLength_ = -1;
    bodyBytes_ = 0;
    std::size_t blank = line.find(' ');
    if (blank != std::string_view::npos)
      for (std::size_t i = blank + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        status_ = status_ * 10 + (line[i] - '0');
  } else if (StartsWithNoCase(line, "Location:")) {
    location_ = HeaderValue(line, 9);
  } else if (StartsWithNoCase(line, "ETag:")) {
    etag_ = HeaderValue(line, 5);
  } else if (StartsWithNoCase(line, "Last-Modified:")) {
    lastModified_ = HeaderValue(line, 14);
  } else if (StartsWithNoCase(line, "Content-Length:")) {
    contentLength_ = Number(HeaderValue(line, 15));
  } else if (StartsWithNoCase(line, "Content-Range:")) {
    rangeStart_ = RangeStart(HeaderValue(line, 14));
  }
}

bool JobTransfer::OnHeadEnd() {
  if (status_ < 200) return true;    // an interim answer
  if (status_ >= 400) return false;  // an error page is not the file
  if (!Redirects() && contentLength_ >= 0 && Exceeds(BodyStart() + contentLength_)) {
    tooLong_ = true;  // refused before a byte is written
    return false;
  }
  // A redirect that is followed creates nothing; one that is not creates
  // the file with its first byte or at the end.
  return Redirects() || Begin();
}

bool JobTransfer::OnBody(const char* data, std::size_t size) {
  if (Exceeds(BodyStart() + bodyBytes_ + static_cast<std::int64_t>(size))) {
    tooLong_ = true;
    return false;
  }
  if (!began_ && !Begin()) return false;
  bodyBytes_ += static_cast<std::int64_t>(size);
  if (job_.observer) job_.observer->OnData(data, size);
  return Store(data, size);
}

// The response begins to fill the target: behind the bytes kept when it
// continues them, else from zero.
bool JobTransfer::Begin() {
  began_ = true;
  // A weak ETag cannot vouch for the bytes; the date then stands for the version.
  std::string version = !etag_.empty() && etag_.rfind("W/", 0) != 0 ? etag_ : lastModified_;
  if (status_ == 206) {
    if (offset_ == 0 || rangeStart_ != offset_ || (!version.empty() && version != version_)) {
      mismatch_ = true;
      return false;
    }
    file_ = platform::File::Open(job_.targetPath, platform::File::Mode::ReadWrite);
    fileError_ = !file_.IsOpen() || !file_.SeekToEnd() || file_.Tell() != offset_;
    if (fileError_) {
      fileCause_ = platform::LastErrorText();
      return false;
    }
    if (job_.observer) job_.observer->OnBegin(static_cast<std::uint64_t>(offset_));
  } else {
    // The old tag goes first: it must never stand beside bytes of another version.
    if (!job_.resumePath.empty()) platform::DeleteFile(job_.resumePath);
    file_ = platform::File::Open(job_.targetPath, platform::File::Mode::CreateTruncate);
    fileError_ = !file_.IsOpen();
    if (fileError_) {
      fileCause_ = platform::LastErrorText();
      return false;
    }
    version_ = version;
    if (!job_.resumePath.empty() && !version_.empty()) WriteResumeTag(job_.resumePath, version_);
    if (job_.observer) job_.observer->OnBegin(0);
  }
  pending_.reserve(kWriteBlock);
  return true;
}

bool JobTransfer::Store(const char* data, std::size_t size) {
  pending_.insert(pending_.end(), data, data + size);
  return pending_.size() < kWriteBlock || Flush();
}

bool JobTransfer::Flush() {
  if (!file_.IsOpen() || pending_.empty()) return true;
  if (file_.Write(pending_.data(), pending_.size()) != pending_.size()) {
    fileError_ = true;
    fileCause_ = platform::LastErrorText();
  }
  pending_.clear();
  return !fileError_;
}

bool JobTransfer::Exceeds(std::int64_t bytes) const {
  return job_.maxBytes && static_cast<std::uint64_t>(bytes) > *job_.maxBytes;
}

bool JobTransfer::Retryable(Ending ending) const {
  if (tooLong_) return false;
  if (mismatch_) return true;
  if (status_ >= 400) {
    // A range past the end: the file is not what we think it is; start again.
    if (status_ == 416) return offset_ > 0;
    return status_ == 502 || status_ == 503 || status_ == 504;
  }
  return ending == Ending::Broken;
}

std::wstring JobTransfer::NetworkCause(const std::wstring& carrierCause) const {
  // An error answer is ended from our side: the client's text would speak of that.
  if (status_ >= 400) return L"the server answered " + std::to_wstring(status_);
  if (mismatch_) return L"the partial answer does not continue the file";
  if (tooLong_) return L"longer than the " + std::to_wstring(*job_.maxBytes) + L" bytes allowed";
  if (!carrierCause.empty()) return carrierCause;
  return began_ && contentLength_ >= 0 && bodyBytes_ < contentLength_ ? L"the connection ended before the whole body"
                                                                       : L"the transfer failed";
}

JobTransfer::Next JobTransfer::Finish(Ending ending, const std::wstring& carrierCause) {
  // A connection that ended early, whatever the client made of it.
  if (ending == Ending::Complete && contentLength_ >= 0 && bodyBytes_ < contentLength_) ending = Ending::Broken;
  bool flushed = Flush();
  if (!flushed || fileError_) {
    file_.Close();
    result = DOWNLOAD_FILE_ERROR;
    failureCause = fileCause_;
    return Next::Done;
  }
  if (ending == Ending::Complete) {
    if ((!began_ && !Begin()) || !file_.Close()) {
      result = DOWNLOAD_FILE_ERROR;
      failureCause = fileCause_.empty() ? platform::LastErrorText() : fileCause_;
      return Next::Done;
    }
    if (!job_.resumePath.empty()) platform::DeleteFile(job_.resumePath);
    result = DOWNLOAD_OK;
    failureCause.clear();
    return Next::Done;
  }
  file_.Close();
  result = DOWNLOAD_NET_ERROR;
  failureCause = NetworkCause(carrierCause);
  if (attempts_ >= options_.retry.attempts || !Retryable(ending)) return Next::Done;
  bool fromZero = mismatch_ || status_ == 416;
  if (fromZero) version_.clear();
  // Starting over needs no pause; a troubled server gets a longer one each time.
  long pause = fromZero ? 0 : options_.retry.firstPauseMs << (attempts_ - 1);
  notBefore = Clock::now() + std::chrono::milliseconds(pause);
  return Next::Retry;
}
