// Splits a download address into scheme, host, port and path, with the rules
// the transfer has always used (two scan patterns, no URL grammar).
#pragma once

#include <string>
#include <string_view>

struct UrlParts {
  std::wstring scheme;  // whatever stands before the first colon
  std::wstring host;
  std::wstring port;  // empty when the address names none
  std::wstring path;  // behind the slash after host or port; no leading slash
};

// Working storage of the split, in units with the terminator: longer parts are refused.
inline constexpr std::size_t kSchemeUnits = 100;
inline constexpr std::size_t kHostUnits = 200;
inline constexpr std::size_t kPortUnits = 100;
inline constexpr std::size_t kPathUnits = 500;

// The split is done as by the two patterns
//   "%[^:]://%[^:]: %[^/]/%s"  (with a port; white space may stand before it)
//   "%[^:]://%[^/]/%s"         (without one)
// where the second is tried when the first yields two or three fields. So the
// path ends at the first white space, and an address without a path
// (http://host, http://host/, http://host:80) is refused. False when the
// address cannot be split or a part is too long; `parts` is then unspecified.
bool SplitUrl(std::wstring_view url, UrlParts& parts);

// "scheme://host:port" of a base address that the first pattern reads with a
// port, else "scheme://host" as the second reads it; empty when neither finds
// a host.
std::wstring ServerOf(std::wstring_view url);

// The address as the log may show it: a user name and password before an '@'
// in the part after "://" (up to the first '/') are replaced by "***".
std::wstring AddressForLog(std::wstring_view url);
