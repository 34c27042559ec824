// Proxy settings come from the installation's key and from the environment
// (update_proxy, the variables' addresses, no_proxy, WinINet's lists): for any
// text the parse holds its shape, and what the log shows never carries credentials.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/environment_proxy.h"
#include "net/proxy_setting.h"
#include "platform/text_convert.h"

namespace {

bool IsHostText(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == '_'))
      return false;
  return true;
}

}  // namespace

// The input: the setting's value, a line feed, a no_proxy list, a line feed, a host.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  const std::string_view value = input.substr(0, first);
  const std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  const std::size_t second = rest.find('\n');
  const std::string_view list = rest.substr(0, second);
  const std::string_view host = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  const std::wstring wide = platform::Utf8ToWide(std::string(value));
  const ProxySetting setting = ParseProxySetting(wide, L"env");
  if (!setting.problem.empty()) {
    if (setting.mode != ProxySetting::Mode::System || !setting.host.empty()) std::abort();
    // A fixed text that names the setting, never a part of the value.
    constexpr std::wstring_view kForms = L"; it must be system, direct or http://[user:password@]host:port";
    const std::wstring_view problem = setting.problem;
    if (problem.substr(0, 13) != L"update_proxy " || problem.size() < kForms.size() ||
        problem.substr(problem.size() - kForms.size()) != kForms)
      std::abort();
  } else if (setting.mode == ProxySetting::Mode::Explicit) {
    if (!IsHostText(setting.host) || setting.port == 0 || setting.port > 65535) std::abort();
    if (setting.Name() != platform::Utf8ToWide(setting.host) + L":" + std::to_wstring(setting.port)) std::abort();
  } else if (!setting.host.empty() || !setting.user.empty()) {
    std::abort();
  }
  // An address or a list as the log shows it: never what stood before an '@'.
  if (ProxyNameForLog(wide, 1080).find(L'@') != std::wstring::npos) std::abort();
  if (ProxyListForLog(wide).find(L'@') != std::wstring::npos) std::abort();

  if (!NoProxyNames("*", host)) std::abort();
  NoProxyNames(list, host);
  return 0;
}
