#include "net/http_download.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "net/url_parts.h"
#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/text_convert.h"

namespace {

constexpr long kReadSize = 16384;
constexpr long kMaxRedirects = 10;
// Reads are small; the file gets fewer, larger writes.
constexpr std::size_t kWriteBlock = 256 * 1024;

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  CURL* session = nullptr;
  std::wstring targetPath;
  platform::File file;
  long status = 0;
  bool hasLocation = false;
  bool secureSeen = false;
  bool fileError = false;
  std::wstring fileCause;

  std::vector<char> pending;

  bool OpenTarget() {
    if (file.IsOpen()) return true;
    file = platform::File::Open(targetPath, platform::File::Mode::CreateTruncate);
    if (!file.IsOpen()) Fail();
    pending.reserve(kWriteBlock);
    return !fileError;
  }
  bool Store(const char* data, std::size_t size) {
    pending.insert(pending.end(), data, data + size);
    return pending.size() < kWriteBlock || Flush();
  }
  // Also after a failed transfer: what arrived stays in the file.
  bool Flush() {
    if (!file.IsOpen() || pending.empty()) return true;
    if (file.Write(pending.data(), pending.size()) != pending.size()) Fail();
    pending.clear();
    return !fileError;
  }
  bool Close() {
    if (file.Close()) return true;
    Fail();
    return false;
  }
  // Keeps the first cause: later calls fail only because of it.
  void Fail() {
    if (!fileError) fileCause = platform::LastErrorText();
    fileError = true;
  }
};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ASCII letters compared without case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
  return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (StartsWithNoCase(line, "HTTP/")) {
    t->status = 0;
    t->hasLocation = false;
    std::size_t blank = line.find(' ');
    if (blank != std::string_view::npos)
      for (std::size_t i = blank + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        t->status = t->status * 10 + (line[i] - '0');
  } else if (StartsWithNoCase(line, "Location:")) {
    t->hasLocation = true;
  } else if (line == "\r\n" || line == "\n") {
    if (t->status < 200) return line.size();  // an interim answer
    if (t->status >= 400) return 0;           // an error page is not the file
    // A redirect that is followed creates nothing; one that is not creates
    // the file with its first byte or at the end.
    bool redirect = t->status >= 300 && t->status < 400 && t->hasLocation;
    if (!redirect && !t->OpenTarget()) return 0;
  }
  return line.size();
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  return t->OpenTarget() && t->Store(data, bytes) ? bytes : 0;
}

// Called before each request of a redirect chain: once the chain has used
// HTTPS it must not go on in the clear.
int OnRequest(void* user, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  const char* scheme = nullptr;
  curl_easy_getinfo(t->session, CURLINFO_SCHEME, &scheme);
  bool secure = scheme && StartsWithNoCase(scheme, "https") && scheme[5] == '\0';
  if (t->secureSeen && !secure) return CURL_PREREQFUNC_ABORT;
  t->secureSeen = t->secureSeen || secure;
  return CURL_PREREQFUNC_OK;
}

// Host names the resolver could take; anything else cannot be resolved.
bool IsHostName(std::wstring_view host) {
  for (wchar_t c : host) {
    bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
              c == L'-' || c == L'.' || c == L'_';
    if (!ok) return false;
  }
  return true;
}

// Leading decimal digits, 0 when there are none; nothing when over 65535.
std::optional<long> PortNumber(std::wstring_view text) {
  long port = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    port = port * 10 + (c - L'0');
    if (port > 65535) return std::nullopt;
  }
  return port;
}

// The path as the request line carries it: bytes outside printable ASCII
// (and '#', which would end it) are percent-encoded.
std::string RequestPath(std::wstring_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : platform::WideToUtf8(path)) {
    if (c > 0x20 && c < 0x7F && c != '#') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

CHttpDownload::~CHttpDownload() { CloseHandles(); }

void CHttpDownload::CloseHandles() {
  if (session_) curl_easy_cleanup(session_);
  session_ = nullptr;
  if (headers_) curl_slist_free_all(headers_);
  headers_ = nullptr;
}

DownloadResult CHttpDownload::Download(const std::wstring& url, const std::wstring& targetPath) {
  cause_.clear();
  UrlParts parts;
  if (!SplitUrl(url, parts)) return Failed(DOWNLOAD_BAD_URL, L"the address cannot be split into scheme, host and path");
  // Only the lower-case prefix counts: "HTTPS" is plain, "httpsx" secure.
  bool secure = parts.scheme.compare(0, 5, L"https") == 0;
  std::optional<long> port = PortNumber(parts.port);
  if (!port) return Failed(DOWNLOAD_BAD_URL, L"the port is over 65535");
  if (*port == 0) port = secure ? 443 : 80;
  if (!IsHostName(parts.host)) return Failed(DOWNLOAD_NET_ERROR, L"the host name cannot be resolved");
  std::string address = std::string(secure ? "https://" : "http://") +
                        platform::WideToUtf8(parts.host) + ":" + std::to_string(*port) + "/" +
                        RequestPath(parts.path);

  GlobalInit();
  session_ = curl_easy_init();
  if (!session_) return Failed(DOWNLOAD_NET_ERROR, L"libcurl could not start a transfer");
  for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache", "Accept:"})
    headers_ = curl_slist_append(headers_, header);

  Transfer transfer;
  transfer.session = session_;
  transfer.targetPath = targetPath;
  CURL* s = session_;
  curl_easy_setopt(s, CURLOPT_URL, address.c_str());
  curl_easy_setopt(s, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(s, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(s, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(s, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(s, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(s, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(s, CURLOPT_USERAGENT, "MyAgent");
  curl_easy_setopt(s, CURLOPT_HTTPHEADER, headers_);
  // A direct connection, whatever the environment says about proxies.
  curl_easy_setopt(s, CURLOPT_PROXY, "");
  curl_easy_setopt(s, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(s, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(s, CURLOPT_BUFFERSIZE, kReadSize);
  curl_easy_setopt(s, CURLOPT_CONNECTTIMEOUT, timeouts_.connectSeconds);
  curl_easy_setopt(s, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(s, CURLOPT_LOW_SPEED_TIME, timeouts_.stallSeconds);
  curl_easy_setopt(s, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(s, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string caFile;
  if (auto bundle = platform::EnvironmentValue("SSL_CERT_FILE"); bundle && !bundle->empty()) {
    caFile = platform::WideToUtf8(*bundle);
    curl_easy_setopt(s, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(s, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  }
  curl_easy_setopt(s, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(s, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(s, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(s, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(s, CURLOPT_PREREQFUNCTION, OnRequest);
  curl_easy_setopt(s, CURLOPT_PREREQDATA, &transfer);
  char curlError[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(s, CURLOPT_ERRORBUFFER, curlError);

  CURLcode code = curl_easy_perform(s);
  CloseHandles();
  if (!transfer.Flush() || transfer.fileError) return Failed(DOWNLOAD_FILE_ERROR, transfer.fileCause);
  if (transfer.status >= 400) return Failed(DOWNLOAD_NET_ERROR, L"HTTP status " + std::to_wstring(transfer.status));
  if (code != CURLE_OK)
    return Failed(DOWNLOAD_NET_ERROR, platform::Utf8ToWide(*curlError ? curlError : curl_easy_strerror(code)));
  if (!transfer.OpenTarget() || !transfer.Close()) return Failed(DOWNLOAD_FILE_ERROR, transfer.fileCause);
  return DOWNLOAD_OK;
}

DownloadResult CHttpDownload::Failed(DownloadResult result, std::wstring cause) {
  cause_ = std::move(cause);
  return result;
}
