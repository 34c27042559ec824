#include "net/proxy_route.h"

#include <utility>

#include "platform/ascii_case.h"
#include "platform/text_convert.h"

namespace {

// curl's port for a proxy address that names none.
unsigned DefaultProxyPort(std::string_view address) {
  return platform::EqualIgnoringAsciiCase(address.substr(0, 8), "https://") ? 443 : 1080;
}

}  // namespace

std::wstring ProxyRoute::Description() const {
  return (ViaProxy() ? L"through the proxy " + name : L"without a proxy") + L" (" + origin + L")";
}

std::wstring ProxyAnswerCause(const std::wstring& cause, long status, const std::wstring& proxy,
                              bool credentialsGiven) {
  if (status == 407) return proxy + L" answered 407: " + CredentialsDemand(credentialsGiven);
  if (status >= 400) return cause + L" through " + proxy;
  return cause;
}

std::wstring CredentialsDemand(bool credentialsGiven) {
  return credentialsGiven ? L"it did not take the credentials" : L"it wants credentials, and none are configured";
}

ProxyRoutes::ProxyRoutes(ProxySetting setting, EnvironmentLookup lookup)
    : setting_(std::move(setting)), lookup_(std::move(lookup)) {}

ProxyRoute ProxyRoutes::For(const std::string& address) const {
  ProxyRoute route;
  if (setting_.mode == ProxySetting::Mode::Direct) {
    route.origin = L"update_proxy is direct";
    return route;
  }
  if (direct_) {
    route.origin = L"the system's proxy could not be reached";
    return route;
  }
  if (setting_.mode == ProxySetting::Mode::Explicit) {
    route.proxy = "http://" + setting_.host + ":" + std::to_string(setting_.port);
    route.user = setting_.user;
    route.password = setting_.password;
    route.name = setting_.Name();
    route.origin = L"update_proxy";
    return route;
  }
  // "scheme://host:port/path", as MakeRequestAddress builds it.
  route.origin = L"no proxy variable applies";
  const std::size_t hostStart = address.find("://");
  if (hostStart == std::string::npos) return route;
  const std::string_view scheme = std::string_view(address).substr(0, hostStart);
  const std::size_t pathStart = address.find('/', hostStart + 3);
  std::string_view host = std::string_view(address).substr(hostStart + 3, pathStart - hostStart - 3);
  host = host.substr(0, host.rfind(':'));
  const EnvironmentProxy found =
      ProxyFromEnvironment(platform::EqualIgnoringAsciiCase(scheme, "https") ? "https" : "http", host, lookup_);
  if (found.address.empty()) return route;
  route.proxy = found.address;
  route.name = ProxyNameForLog(platform::Utf8ToWide(found.address), DefaultProxyPort(found.address));
  route.origin = platform::Utf8ToWide(found.variable);
  return route;
}
