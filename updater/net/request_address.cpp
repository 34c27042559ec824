#include "net/request_address.h"

#include "net/decimal_number.h"
#include "net/url_parts.h"
#include "platform/ascii_case.h"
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

constexpr std::uint64_t kMaxPort = 65535;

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
  if (!SplitUrl(url, parts)) return {DOWNLOAD_BAD_URL, "", false, L"the address cannot be split into its parts"};
  // Schemes know no letter case; nothing but HTTP is spoken, and HTTPS never falls back to it.
  result.secure = platform::EqualIgnoringAsciiCase(parts.scheme, L"https");
  if (!result.secure && !platform::EqualIgnoringAsciiCase(parts.scheme, L"http"))
    return {DOWNLOAD_BAD_URL, "", false, L"the address's scheme is neither http nor https"};
  // A user name would be sent to no one or taken for the host (a password for the port).
  if (parts.host.find(L'@') != std::wstring::npos || parts.port.find(L'@') != std::wstring::npos)
    return {DOWNLOAD_BAD_URL, "", false, L"the address names a user; user names are not sent"};
  std::optional<std::uint64_t> port = DecimalNumber(parts.port, kMaxPort);
  if (parts.port.empty()) port = result.secure ? 443 : 80;
  if (!port || *port == 0) return {DOWNLOAD_BAD_URL, "", false, L"the address's port is not a number from 1 to 65535"};
  if (!IsHostName(parts.host))
    return {DOWNLOAD_NET_ERROR, "", false, L"the address names no host that can be reached"};
  result.address = std::string(result.secure ? "https://" : "http://") + platform::WideToUtf8(parts.host) +
                   ":" + std::to_string(*port) + "/" + RequestPath(parts.path);
  return result;
}
