/*
 * Picks the proxy for a request from environment variables, read through the caller's lookup.
 * ProxyFromEnvironment first asks NoProxyNames whether the host is exempt, and only then tries the
 * proxy variables in order, the first non-empty one winning. Exemption entries are compared as
 * IPv4 addresses or networks when the host is itself an IPv4 address, otherwise as domain
 * suffixes.
 */
#include "net/environment_proxy.h"

#include <cstdint>

#include "net/decimal_number.h"
#include "platform/ascii_case.h"
#include "platform/text_convert.h"

namespace {

std::optional<std::uint32_t> Ipv4(std::string_view text) {
  std::uint32_t value = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = text.find('.');
    // A dot must follow each of the first three parts and not the fourth, so 1.2.3 and 1.2.3.4.5
    // both fail.
    if ((dot == std::string_view::npos) != (part == 3)) return std::nullopt;
    const std::string_view digits = text.substr(0, dot);
    const std::optional<std::uint64_t> number = digits.size() <= 3 ? DecimalNumber(digits, 255) : std::nullopt;
    if (!number) return std::nullopt;
    value = value << 8 | static_cast<std::uint32_t>(*number);
    text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
  }
  return value;
}

bool NetworkNames(std::string_view entry, std::uint32_t host) {
  const std::size_t slash = entry.find('/');
  const std::optional<std::uint32_t> network = Ipv4(entry.substr(0, slash));
  if (!network) return false;
  std::uint64_t bits = 32;
  if (slash != std::string_view::npos) {
    const std::optional<std::uint64_t> given = DecimalNumber(entry.substr(slash + 1), 32);
    if (!given) return false;
    if (*given != 0) bits = *given;  // curl takes /0 for a single address
  }
  const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
  return (*network & mask) == (host & mask);
}

bool NameNames(std::string_view entry, std::string_view host) {
  if (!entry.empty() && entry.back() == '.') entry.remove_suffix(1);
  if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
  if (entry.empty() || entry.size() > host.size()) return false;
  const std::string_view tail = host.substr(host.size() - entry.size());
  if (!platform::EqualIgnoringAsciiCase(tail, entry)) return false;
  return entry.size() == host.size() || host[host.size() - entry.size() - 1] == '.';
}

// An empty variable counts as unset, so the caller goes on to the next name.
std::optional<std::string> Value(const EnvironmentLookup& lookup, const char* name) {
  std::optional<std::wstring> value = lookup(name);
  if (!value || value->empty()) return std::nullopt;
  return platform::WideToUtf8(*value);
}

}  // namespace

bool NoProxyNames(std::string_view list, std::string_view host) {
  if (list == "*") return true;
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::optional<std::uint32_t> address = Ipv4(host);
  while (!list.empty()) {
    const std::size_t end = list.find_first_of(", ");
    const std::string_view entry = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (entry.empty()) continue;
    // For an address host, an entry that is no IPv4 address or network is passed over, never
    // compared as text.
    if (address ? NetworkNames(entry, *address) : NameNames(entry, host)) return true;
  }
  return false;
}

EnvironmentProxy ProxyFromEnvironment(std::string_view scheme, std::string_view host, const EnvironmentLookup& lookup) {
  const std::optional<std::string> noProxy = [&] {
    std::optional<std::string> lower = Value(lookup, "no_proxy");
    return lower ? lower : Value(lookup, "NO_PROXY");
  }();
  if (noProxy && NoProxyNames(*noProxy, host)) return {};
  const bool secure = scheme == "https";
  // Capital HTTP_PROXY is left out because CGI passes a request's Proxy header under that name.
  const char* const names[] = {secure ? "https_proxy" : "http_proxy", secure ? "HTTPS_PROXY" : nullptr, "all_proxy",
                               "ALL_PROXY"};
  for (const char* name : names) {
    if (!name) continue;
    if (std::optional<std::string> value = Value(lookup, name)) return {*value, name};
  }
  return {};
}
