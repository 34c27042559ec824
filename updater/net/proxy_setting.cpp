#include "net/proxy_setting.h"

#include <algorithm>

#include "net/decimal_number.h"
#include "platform/ascii_case.h"
#include "platform/text_convert.h"

namespace {

constexpr std::uint64_t kMaxPort = 65535;
constexpr wchar_t kForms[] = L"system, direct or http://[user:password@]host:port";

std::wstring_view Trimmed(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

bool IsHostText(std::wstring_view host) {
  if (host.empty()) return false;
  for (wchar_t c : host)
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
          c == L'.' || c == L'_'))
      return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = platform::AsciiUpper(c);
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// %XX escapes, as a URL carries a ':' or '@' of a password; nothing on a bad escape.
std::optional<std::string> PercentDecoded(std::wstring_view text) {
  const std::string bytes = platform::WideToUtf8(text);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '%') {
      out.push_back(bytes[i]);
      continue;
    }
    if (i + 2 >= bytes.size()) return std::nullopt;
    const int high = HexValue(bytes[i + 1]);
    const int low = HexValue(bytes[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

ProxySetting Unreadable(const std::wstring& why) {
  ProxySetting setting;
  setting.problem = L"update_proxy " + why + L"; it must be " + kForms;
  return setting;
}

}  // namespace

std::wstring ProxySetting::Name() const { return platform::Utf8ToWide(host) + L":" + std::to_wstring(port); }

ProxySetting ParseProxySetting(const std::optional<std::wstring>& value,
                               const std::optional<std::wstring>& passwordFromEnvironment) {
  ProxySetting setting;
  const std::wstring given = value.value_or(L"");
  const std::wstring_view text = Trimmed(given);
  if (text.empty() || platform::EqualIgnoringAsciiCase(text, L"system")) return setting;
  if (platform::EqualIgnoringAsciiCase(text, L"direct")) {
    setting.mode = ProxySetting::Mode::Direct;
    return setting;
  }
  constexpr std::wstring_view kScheme = L"http://";
  if (text.size() < kScheme.size() || !platform::EqualIgnoringAsciiCase(text.substr(0, kScheme.size()), kScheme))
    return Unreadable(L"is neither system nor direct nor an http:// address");
  std::wstring_view rest = text.substr(kScheme.size());
  if (!rest.empty() && rest.back() == L'/') rest.remove_suffix(1);
  if (rest.find(L'/') != std::wstring_view::npos) return Unreadable(L"has a path after the proxy's port");
  const std::size_t at = rest.rfind(L'@');
  std::wstring_view hostPort = at == std::wstring_view::npos ? rest : rest.substr(at + 1);
  const std::size_t colon = hostPort.rfind(L':');
  if (colon == std::wstring_view::npos || !IsHostText(hostPort.substr(0, colon)))
    return Unreadable(L"names no proxy host and port");
  const std::optional<std::uint64_t> port = DecimalNumber(hostPort.substr(colon + 1), kMaxPort);
  if (!port || *port == 0) return Unreadable(L"has a port that is not a number from 1 to 65535");
  setting.mode = ProxySetting::Mode::Explicit;
  setting.host = platform::WideToUtf8(hostPort.substr(0, colon));
  setting.port = static_cast<unsigned>(*port);
  if (at == std::wstring_view::npos) return setting;
  const std::wstring_view credentials = rest.substr(0, at);
  const std::size_t split = credentials.find(L':');
  const std::optional<std::string> user = PercentDecoded(credentials.substr(0, split));
  std::optional<std::string> password;
  if (split != std::wstring_view::npos)
    password = PercentDecoded(credentials.substr(split + 1));
  else if (passwordFromEnvironment)
    password = platform::WideToUtf8(*passwordFromEnvironment);
  else
    password = std::string();
  if (!user || user->empty() || !password) return Unreadable(L"has a user name or password that cannot be read");
  setting.user = *user;
  setting.password = *password;
  return setting;
}

std::wstring ProxyNameForLog(std::wstring_view address, unsigned defaultPort) {
  std::wstring_view rest = Trimmed(address);
  if (const std::size_t scheme = rest.find(L"://"); scheme != std::wstring_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find(L'/'));
  if (const std::size_t at = rest.rfind(L'@'); at != std::wstring_view::npos) rest.remove_prefix(at + 1);
  const std::size_t colon = rest.rfind(L':');
  const bool bracketed = !rest.empty() && rest.back() == L']';
  if (colon != std::wstring_view::npos && !bracketed) return std::wstring(rest);
  return std::wstring(rest) + L":" + std::to_wstring(defaultPort);
}

std::wstring ProxyListForLog(std::wstring_view list) {
  std::wstring out;
  while (!list.empty()) {
    const std::size_t end = list.find_first_of(L"; ");
    std::wstring_view entry = list.substr(0, end);
    list.remove_prefix(end == std::wstring_view::npos ? list.size() : end + 1);
    if (entry.empty()) continue;
    // "scheme=" stands before a scheme's proxy; nothing else is repeated as given.
    std::wstring prefix;
    const std::size_t equals = entry.find(L'=');
    if (equals != std::wstring_view::npos && equals > 0 &&
        std::all_of(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(equals),
                    [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); })) {
      prefix = entry.substr(0, equals + 1);
      entry.remove_prefix(equals + 1);
    }
    out += (out.empty() ? L"" : L" ") + prefix + ProxyNameForLog(entry, 80);
  }
  return out;
}
