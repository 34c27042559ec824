#include "net/request_address.h"

#include <optional>

#include "net/url_parts.h"
#include "platform/text_convert.h"

namespace {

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

RequestAddress MakeRequestAddress(std::wstring_view url) {
  RequestAddress result;
  UrlParts parts;
  if (!SplitUrl(url, parts)) return {DOWNLOAD_BAD_URL, "", false};
  // Only the lower-case prefix counts: "HTTPS" is plain, "httpsx" secure.
  result.secure = parts.scheme.compare(0, 5, L"https") == 0;
  std::optional<long> port = PortNumber(parts.port);
  if (!port) return {DOWNLOAD_BAD_URL, "", false};
  if (*port == 0) port = result.secure ? 443 : 80;
  if (!IsHostName(parts.host)) return {DOWNLOAD_NET_ERROR, "", false};
  result.address = std::string(result.secure ? "https://" : "http://") + platform::WideToUtf8(parts.host) +
                   ":" + std::to_string(*port) + "/" + RequestPath(parts.path);
  return result;
}

std::wstring RefusalCause(DownloadResult refused) {
  return refused == DOWNLOAD_BAD_URL ? L"the address cannot be split into its parts"
                                     : L"the address names no host that can be reached";
}
