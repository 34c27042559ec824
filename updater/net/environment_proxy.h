// The proxy the environment names for an address, read as libcurl reads its
// variables, so that a run goes where curl in the same shell would.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct EnvironmentProxy {
  std::string address;    // as the variable holds it; empty: no proxy
  const char* variable = nullptr;  // the variable it came from
};

using EnvironmentLookup = std::function<std::optional<std::wstring>(const char* name)>;

// For `scheme` ("http" or "https", lower case) and `host`: none when
// no_proxy (else NO_PROXY) names the host; else http_proxy for http (never
// HTTP_PROXY, which a web server's CGI could set), https_proxy (else
// HTTPS_PROXY) for https, and failing those all_proxy (else ALL_PROXY). An
// empty variable counts as unset.
EnvironmentProxy ProxyFromEnvironment(std::string_view scheme, std::string_view host, const EnvironmentLookup& lookup);

// Whether the no_proxy list `list` names `host`: "*" alone names every host;
// else entries split at commas and blanks, a name naming itself and every
// name below it (a leading and a trailing dot ignored, letter case too), an
// IPv4 address or network (a.b.c.d/bits) naming the addresses in it.
bool NoProxyNames(std::string_view list, std::string_view host);
