// HTTP(S) requests through the system's own client (WinINet). Windows only:
// the POSIX build speaks HTTP through libcurl in updater/net.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// How a call of a request failed.
enum class InternetFailure {
  None,
  Broken,  // timed out, reset or aborted, or the TLS handshake failed
  Other,   // refused, not resolved, a certificate not trusted, and the like
};

// Which proxy a session's requests go through.
struct InternetProxy {
  enum class Kind {
    System,  // the user's settings, automatic configuration and detection as the client does them
    Direct,  // none, whatever the system's settings say
    Named,   // `server` ("host:port") for every request, loopback included
  };
  Kind kind = Kind::System;
  std::wstring server;
  // Named: what the proxy gets when it asks (basic authentication).
  std::wstring user;
  std::wstring password;
};

// The client's state shared by the requests of a batch: it keeps the
// connections they leave open for the next request to the same server. Its
// requests run in the client's background mode, so that a caller never sits
// inside the client where nothing can reach it.
class InternetSession {
 public:
  // Through `proxy`. A connection that takes longer than `connectMs`, or a
  // wait for data longer than `receiveMs`, times out. At most
  // `connectionsPerServer` at once. HTTP/2 is asked for where the client has
  // it (Windows 10 and later).
  InternetSession(const std::wstring& agent, long connectMs, long receiveMs, int connectionsPerServer,
                  const InternetProxy& proxy);
  ~InternetSession();
  InternetSession(const InternetSession&) = delete;
  InternetSession& operator=(const InternetSession&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  void* handle() const { return handle_; }
  long connectMs() const { return connectMs_; }
  long receiveMs() const { return receiveMs_; }
  const InternetProxy& proxy() const { return proxy_; }
  // The proxies the client took from the settings ("host:port", or lists such
  // as "http=host:port https=host:port", as the client gives them); empty when
  // it goes direct or names none (an automatic configuration decides per request).
  std::wstring ConfiguredProxies() const;

 private:
  void* handle_ = nullptr;
  long connectMs_;
  long receiveMs_;
  InternetProxy proxy_;
};

struct RequestState;

// One GET, in HTTP/2 where the server and the client offer it, else in
// HTTP/1.1. No cache, no cookies, redirects are not followed; HTTPS is
// verified against the system's trust store, and no certificate error is
// ignored. No authentication on a direct session; through a proxy the client
// answers the proxy's demand itself (a named proxy's credentials, else the
// user's logon where the client offers it: Negotiate, NTLM). One thread makes
// the calls and owns the handles.
class InternetRequest {
 public:
  // Opens the request; nothing is sent yet. `url` is
  // "http(s)://host:port/path", the path already encoded.
  InternetRequest(const InternetSession& session, const std::string& url);
  ~InternetRequest();
  InternetRequest(const InternetRequest&) = delete;
  InternetRequest& operator=(const InternetRequest&) = delete;

  // Sends the request with extra lines "Name: value" and waits for the head
  // of the answer; false on a failure.
  bool Send(const std::vector<std::string>& headers);
  // From any thread: a call waiting on the network (a connection, a wait for
  // data) fails at once, and so does every later one. The calling thread
  // closes the handles then; Wine's client would not end a blocked call when
  // another thread closed them.
  void Cancel();

  // How the last call failed; None while all went well.
  InternetFailure failure() const { return failure_; }
  // Whether it failed because no connection could be made to the first hop
  // (the server, or the proxy when there is one): refused or not resolved.
  bool unconnected() const { return unconnected_; }
  // Whether the answer came over HTTP/2, whose connection carries many
  // requests at once; false where the client cannot tell.
  bool Multiplexed() const;
  // The status line and the header lines of the response, each ending in CRLF.
  std::string Head();
  // Bytes of the body read into `buffer`, 0 at its end, -1 on a failure.
  long long Read(char* buffer, std::size_t size);

 private:
  // Runs `call` on the open request; one that goes on in the background is
  // waited for until it ends or the request is cancelled. `later` tells it did.
  template <typename Call>
  bool Run(Call call, bool& later);

  // Outlives this object while the client may still finish a call into it.
  std::shared_ptr<RequestState> state_;
  void* connection_ = nullptr;
  void* request_ = nullptr;
  InternetFailure failure_ = InternetFailure::None;
  bool unconnected_ = false;
};

// `reference` (a redirect's Location) read against the address `base`.
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace platform
