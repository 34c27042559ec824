#include "net/curl_transfer.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>

#include "platform/ascii_case.h"
#include "platform/environment.h"
#include "platform/text_convert.h"

namespace {

// A long, since curl_easy_setopt is variadic and reads this option as one.
constexpr long kReadSize = 16384;

}  // namespace

JobTransfer::Ending CurlEnding(CURLcode code, long osError) {
  switch (code) {
    case CURLE_OK:
      return JobTransfer::Ending::Complete;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_COULDNT_RESOLVE_HOST:  // the resolver or the link may be back soon
    case CURLE_COULDNT_RESOLVE_PROXY:
      return JobTransfer::Ending::Broken;
    case CURLE_COULDNT_CONNECT:
      // A refusal is the server's answer; a network that cannot be reached may come back.
      return osError == ENETUNREACH || osError == EHOSTUNREACH || osError == ENETDOWN ||
                     osError == ETIMEDOUT
                 ? JobTransfer::Ending::Broken
                 : JobTransfer::Ending::Failed;
    default:
      return JobTransfer::Ending::Failed;
  }
}

void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string CurlCaFile() {
  const auto bundle = platform::EnvironmentValue("SSL_CERT_FILE");
  return bundle ? platform::WideToUtf8(*bundle) : std::string();
}

void SetCurlConnection(CURL* easy, const DownloadOptions& options, const std::string& caFile, const ProxyRoute& route) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // HTTP/2 where the server offers it in the TLS handshake; plain HTTP stays 1.1.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "MyAgent");
  // The route was chosen from the environment already: libcurl reads none of it again.
  curl_easy_setopt(easy, CURLOPT_PROXY, route.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, route.ViaProxy() ? "" : "*");
  const auto text = [](const std::string& value) { return value.empty() ? nullptr : value.c_str(); };
  curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, text(route.user));
  curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, text(route.password));
  // The proxy's answer to CONNECT is not the file's head.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.timeouts.connectSeconds);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  }
}

// Keeps options by reference, so they must outlive this object; SSL_CERT_FILE is read once, here.
CurlTransfer::CurlTransfer(const DownloadJob& job, RequestAddress address, const DownloadOptions& options)
    : job_(job, options), address_(std::move(address)), options_(options), caFile_(CurlCaFile()) {}

CurlTransfer::~CurlTransfer() {
  if (headers_) curl_slist_free_all(headers_);
}

void CurlTransfer::Prepare(CURL* easy, const ProxyRoute& route) {
  easy_ = easy;
  route_ = route;
  proxyFailure_.clear();
  if (headers_) curl_slist_free_all(headers_);
  headers_ = curl_slist_append(nullptr, "Accept:");
  for (const std::string& header : job_.StartAttempt()) headers_ = curl_slist_append(headers_, header.c_str());

  CURL* s = easy;
  SetCurlConnection(s, options_, caFile_, route_);
  curl_easy_setopt(s, CURLOPT_URL, address_.address.c_str());
  curl_easy_setopt(s, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(s, CURLOPT_REDIR_PROTOCOLS_STR, address_.secure ? "https" : "http,https");
  curl_easy_setopt(s, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(s, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  curl_easy_setopt(s, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(s, CURLOPT_BUFFERSIZE, kReadSize);
  // Over TLS a transfer waits for a connection being set up to say whether
  // it multiplexes, rather than opening one of its own; plain HTTP never does.
  curl_easy_setopt(s, CURLOPT_PIPEWAIT, address_.secure ? 1L : 0L);
  // Stalls are ours to judge, the same on every client (JobTransfer::Stalled).
  curl_easy_setopt(s, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(s, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(s, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(s, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(s, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(s, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(s, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(s, CURLOPT_PREREQFUNCTION, OnRequest);
  curl_easy_setopt(s, CURLOPT_PREREQDATA, this);
  errorText_[0] = '\0';
  curl_easy_setopt(s, CURLOPT_ERRORBUFFER, errorText_);
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlTransfer*>(user);
  std::string_view line(data, size * count);
  if (line != "\r\n" && line != "\n") {
    t->job_.OnHeaderLine(line);
    return line.size();
  }
  // A blank line ends the head. Returning another count than was given makes libcurl abort, and 0
  // does so here because the line is not empty.
  return t->job_.OnHeadEnd() ? line.size() : 0;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlTransfer*>(user);
  size_t bytes = size * count;
  return t->job_.OnBody(data, bytes) ? bytes : 0;
}

// Called often during a transfer, and about once a second when nothing moves.
int CurlTransfer::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<CurlTransfer*>(user)->job_.Stalled(Clock::now()) ? 1 : 0;
}

// Called before each request of a redirect chain.
int CurlTransfer::OnRequest(void* user, char*, char*, int, int) {
  auto* t = static_cast<CurlTransfer*>(user);
  const char* scheme = nullptr;
  curl_easy_getinfo(t->easy_, CURLINFO_SCHEME, &scheme);
  std::string_view name = scheme ? scheme : "";
  // Ignores case; a missing scheme has become the empty text and counts as not secure.
  bool secure = name.size() == 5 && std::equal(name.begin(), name.end(), "HTTPS", [](char a, char b) {
                  return platform::AsciiUpper(a) == b;
                });
  return t->job_.OnRequest(secure) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

std::wstring CurlTransfer::ProxyCause(CURLcode code, const std::wstring& carrierCause, JobTransfer::Ending& ending) {
  const std::wstring proxy = L"the proxy " + route_.name + L" (" + route_.origin + L")";
  long tunnel = 0;
  curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &tunnel);
  if (tunnel >= 300) {
    // A refusal is the proxy's answer; a gateway in trouble may recover.
    ending = tunnel == 502 || tunnel == 503 || tunnel == 504 ? JobTransfer::Ending::Broken : JobTransfer::Ending::Failed;
    const std::wstring answer = proxy + L" answered " + std::to_wstring(tunnel) + L" to CONNECT";
    return tunnel == 407 ? answer + L": " + CredentialsDemand(CredentialsGiven()) : answer;
  }
  curl_off_t connected = 0;
  curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connected);
  // Through a proxy, the only connection libcurl makes is to the proxy.
  if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT ||
      (code == CURLE_OPERATION_TIMEDOUT && connected == 0)) {
    proxyFailure_ = proxy + L" cannot be reached: " + carrierCause;
    return proxyFailure_;
  }
  return carrierCause;
}

bool CurlTransfer::CredentialsGiven() const {
  return !route_.user.empty() || route_.proxy.find('@') != std::string::npos;
}

CurlTransfer::Next CurlTransfer::Finish(CURLcode code, bool mayGoDirect) {
  Next next = Next::Done;
  if (code == CURLE_OK) {
    // An error page read whole ends here too.
    next = job_.Finish(JobTransfer::Ending::Complete);
  } else {
    long osError = 0;
    curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osError);
    JobTransfer::Ending ending = CurlEnding(code, osError);
    std::wstring cause = platform::Utf8ToWide(errorText_[0] ? errorText_ : curl_easy_strerror(code));
    if (route_.ViaProxy()) {
      cause = ProxyCause(code, cause, ending);
      // Nothing of this attempt reached the server: it is made again without the proxy.
      if (!proxyFailure_.empty() && mayGoDirect) return Next::Retry;
    }
    next = job_.Finish(ending, cause);
  }
  if (route_.ViaProxy() && job_.result != DOWNLOAD_OK)
    job_.failureCause = ProxyAnswerCause(job_.failureCause, job_.status(),
                                         L"the proxy " + route_.name + L" (" + route_.origin + L")", CredentialsGiven());
  return next;
}
