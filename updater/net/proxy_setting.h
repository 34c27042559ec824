// Which proxy the downloads go through: the administrator's update_proxy
// value, read into its parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ProxySetting {
  enum class Mode {
    System,    // the system's proxy (the environment's variables, WinINet's settings)
    Direct,    // never a proxy
    Explicit,  // the one named, and only it
  };
  Mode mode = Mode::System;
  // Explicit: the proxy's host (a name or IPv4 address) and port, and the
  // credentials it gets when it asks (user and password percent-decoded).
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
  // Not empty: the value cannot be read, and nothing is fetched (an
  // administrator who named a proxy does not want a guess).
  std::wstring problem;

  // "host:port", for the log: never the credentials.
  std::wstring Name() const;
};

// `value` is "system" (also when there is none or it is empty), "direct", or
// "http://[user[:password]@]host:port[/]"; the words and the scheme in any
// letter case. A user without a password takes `passwordFromEnvironment`,
// so that the password need not stand in the configuration.
ProxySetting ParseProxySetting(const std::optional<std::wstring>& value,
                               const std::optional<std::wstring>& passwordFromEnvironment = std::nullopt);

// "host:port" of a proxy address as curl or WinINet takes it ("[scheme://]
// [user[:password]@]host[:port][/...]"), the credentials left out; a missing
// port is `defaultPort`.
std::wstring ProxyNameForLog(std::wstring_view address, unsigned defaultPort);

// A proxy list as WinINet gives it ("host:port", "http=host:port;https=…",
// entries apart by ';' or blanks), each entry as ProxyNameForLog names it
// (port 80 when none), apart by a blank.
std::wstring ProxyListForLog(std::wstring_view list);
