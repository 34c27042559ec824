#include "net/curl_transfer.h"

#include <mutex>
#include <string_view>

#include "net/resume_tag.h"
#include "platform/ascii_case.h"
#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"

namespace {

constexpr long kReadSize = 16384;
constexpr long kMaxRedirects = 10;
// Reads are small; the file gets fewer, larger writes.
constexpr std::size_t kWriteBlock = 256 * 1024;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return platform::EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The value of a header line "Name: value\r\n", without the blanks around it.
std::string HeaderValue(std::string_view line, std::size_t nameLength) {
  std::string_view value = line.substr(nameLength);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  return std::string(value);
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

void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransfer::CurlTransfer(const DownloadJob& job, RequestAddress address, const DownloadOptions& options)
    : job_(job), address_(std::move(address)), options_(options) {
  // A partial target of an earlier run is resumed only against the version it came from.
  if (!job_.resumePath.empty()) version_ = ReadResumeTag(job_.resumePath);
  if (auto bundle = platform::EnvironmentValue("SSL_CERT_FILE"); bundle && !bundle->empty())
    caFile_ = platform::WideToUtf8(*bundle);
}

CurlTransfer::~CurlTransfer() {
  Flush();
  if (headers_) curl_slist_free_all(headers_);
}

void CurlTransfer::Prepare(CURL* easy) {
  easy_ = easy;
  ++attempts_;
  status_ = 0;
  hasLocation_ = secureSeen_ = began_ = fileError_ = mismatch_ = false;
  fileCause_.clear();
  errorText_[0] = '\0';
  etag_.clear();
  lastModified_.clear();
  rangeStart_ = -1;

  if (headers_) curl_slist_free_all(headers_);
  headers_ = nullptr;
  for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache", "Accept:"})
    headers_ = curl_slist_append(headers_, header);
  offset_ = 0;
  range_.clear();
  if (!version_.empty()) {
    std::int64_t kept = static_cast<std::int64_t>(platform::FileSize(job_.targetPath).value_or(0));
    if (kept > 0) {
      // The server sends the rest only while the file is still the version we hold.
      offset_ = kept;
      range_ = std::to_string(kept) + "-";
      headers_ = curl_slist_append(headers_, ("If-Range: " + version_).c_str());
    }
  }

  CURL* s = easy;
  curl_easy_setopt(s, CURLOPT_URL, address_.address.c_str());
  curl_easy_setopt(s, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(s, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(s, CURLOPT_REDIR_PROTOCOLS_STR, address_.secure ? "https" : "http,https");
  curl_easy_setopt(s, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(s, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(s, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(s, CURLOPT_USERAGENT, "MyAgent");
  curl_easy_setopt(s, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(s, CURLOPT_RANGE, range_.empty() ? nullptr : range_.c_str());
  // A direct connection, whatever the environment says about proxies.
  curl_easy_setopt(s, CURLOPT_PROXY, "");
  curl_easy_setopt(s, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(s, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(s, CURLOPT_BUFFERSIZE, kReadSize);
  curl_easy_setopt(s, CURLOPT_CONNECTTIMEOUT, options_.timeouts.connectSeconds);
  curl_easy_setopt(s, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(s, CURLOPT_LOW_SPEED_TIME, options_.timeouts.stallSeconds);
  curl_easy_setopt(s, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(s, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) {
    curl_easy_setopt(s, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(s, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  }
  curl_easy_setopt(s, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(s, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(s, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(s, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(s, CURLOPT_PREREQFUNCTION, OnRequest);
  curl_easy_setopt(s, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(s, CURLOPT_ERRORBUFFER, errorText_);
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlTransfer*>(user);
  std::string_view line(data, size * count);
  if (StartsWithNoCase(line, "HTTP/")) {
    t->status_ = 0;
    t->hasLocation_ = false;
    t->etag_.clear();
    t->lastModified_.clear();
    t->rangeStart_ = -1;
    std::size_t blank = line.find(' ');
    if (blank != std::string_view::npos)
      for (std::size_t i = blank + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        t->status_ = t->status_ * 10 + (line[i] - '0');
  } else if (StartsWithNoCase(line, "Location:")) {
    t->hasLocation_ = true;
  } else if (StartsWithNoCase(line, "ETag:")) {
    t->etag_ = HeaderValue(line, 5);
  } else if (StartsWithNoCase(line, "Last-Modified:")) {
    t->lastModified_ = HeaderValue(line, 14);
  } else if (StartsWithNoCase(line, "Content-Range:")) {
    t->rangeStart_ = RangeStart(HeaderValue(line, 14));
  } else if (line == "\r\n" || line == "\n") {
    if (t->status_ < 200) return line.size();  // an interim answer
    if (t->status_ >= 400) return 0;           // an error page is not the file
    // A redirect that is followed creates nothing; one that is not creates
    // the file with its first byte or at the end.
    bool redirect = t->status_ >= 300 && t->status_ < 400 && t->hasLocation_;
    if (!redirect && !t->Begin()) return 0;
  }
  return line.size();
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlTransfer*>(user);
  size_t bytes = size * count;
  if (!t->began_ && !t->Begin()) return 0;
  if (t->job_.observer) t->job_.observer->OnData(data, bytes);
  return t->Store(data, bytes) ? bytes : 0;
}

// Called before each request of a redirect chain: once the chain has used
// HTTPS it must not go on in the clear.
int CurlTransfer::OnRequest(void* user, char*, char*, int, int) {
  auto* t = static_cast<CurlTransfer*>(user);
  const char* scheme = nullptr;
  curl_easy_getinfo(t->easy_, CURLINFO_SCHEME, &scheme);
  bool secure = scheme && StartsWithNoCase(scheme, "https") && scheme[5] == '\0';
  if (t->secureSeen_ && !secure) return CURL_PREREQFUNC_ABORT;
  t->secureSeen_ = t->secureSeen_ || secure;
  return CURL_PREREQFUNC_OK;
}

// The response begins to fill the target: behind the bytes kept when it
// continues them, else from zero.
bool CurlTransfer::Begin() {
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

bool CurlTransfer::Store(const char* data, std::size_t size) {
  pending_.insert(pending_.end(), data, data + size);
  return pending_.size() < kWriteBlock || Flush();
}

bool CurlTransfer::Flush() {
  if (!file_.IsOpen() || pending_.empty()) return true;
  if (file_.Write(pending_.data(), pending_.size()) != pending_.size()) {
    fileError_ = true;
    fileCause_ = platform::LastErrorText();
  }
  pending_.clear();
  return !fileError_;
}

bool CurlTransfer::Retryable(CURLcode code) const {
  if (mismatch_) return true;
  if (status_ >= 400) {
    // A range past the end: the file is not what we think it is; start again.
    if (status_ == 416) return offset_ > 0;
    return status_ == 502 || status_ == 503 || status_ == 504;
  }
  switch (code) {
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

std::wstring CurlTransfer::NetworkCause(CURLcode code) const {
  // An error answer ends the transfer from our side: libcurl's text would speak of that.
  if (status_ >= 400) return L"the server answered " + std::to_wstring(status_);
  if (mismatch_) return L"the partial answer does not continue the file";
  return platform::Utf8ToWide(errorText_[0] ? errorText_ : curl_easy_strerror(code));
}

CurlTransfer::Next CurlTransfer::Finish(CURLcode code) {
  bool flushed = Flush();
  if (!flushed || fileError_) {
    file_.Close();
    result = DOWNLOAD_FILE_ERROR;
    failureCause = fileCause_;
    return Next::Done;
  }
  if (code == CURLE_OK) {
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
  failureCause = NetworkCause(code);
  if (attempts_ >= options_.retry.attempts || !Retryable(code)) return Next::Done;
  bool fromZero = mismatch_ || status_ == 416;
  if (fromZero) version_.clear();
  // Starting over needs no pause; a troubled server gets a longer one each time.
  long pause = fromZero ? 0 : options_.retry.firstPauseMs << (attempts_ - 1);
  notBefore = Clock::now() + std::chrono::milliseconds(pause);
  return Next::Retry;
}
