// Which proxy, if any, a libcurl transfer goes through: the update_proxy
// setting, and under `system` the environment's variables, with the one
// turn to direct connections a run makes when the system's proxy cannot be
// reached.
#pragma once

#include <string>

#include "net/environment_proxy.h"
#include "net/proxy_setting.h"

struct ProxyRoute {
  std::string proxy;  // the proxy's address as curl takes it; empty: direct
  std::string user;   // the setting's credentials (an address's own stay in it)
  std::string password;
  std::wstring name;    // "host:port", for the log
  // Where it was named ("update_proxy", the variable), or why there is none.
  std::wstring origin;

  bool ViaProxy() const { return !proxy.empty(); }
  // For the log: "through the proxy 127.0.0.1:3128 (https_proxy)", "without a proxy (…)".
  std::wstring Description() const;
};

// The cause of a transfer through `proxy` (as the log names it, "the proxy
// host:port (origin)") that ended with `status`: a 407 is the proxy's own
// demand; another refusal may be the proxy's or the server's.
std::wstring ProxyAnswerCause(const std::wstring& cause, long status, const std::wstring& proxy,
                              bool credentialsGiven);
// What a proxy's 407 means: "it did not take the credentials", or that none were given.
std::wstring CredentialsDemand(bool credentialsGiven);

class ProxyRoutes {
 public:
  ProxyRoutes(ProxySetting setting, EnvironmentLookup lookup);

  // The route of `address` ("http(s)://host:port/path").
  ProxyRoute For(const std::string& address) const;
  // Whether a proxy that cannot be reached gives way to direct connections:
  // only the system's, and only once a run.
  bool MayGoDirect() const { return setting_.mode == ProxySetting::Mode::System && !direct_; }
  void GoDirect() { direct_ = true; }
  const ProxySetting& setting() const { return setting_; }

 private:
  ProxySetting setting_;
  EnvironmentLookup lookup_;
  bool direct_ = false;
};
