// One job of a download batch over the system's HTTP client, blocking: each
// attempt with its redirects, and the pauses between attempts.
#pragma once

#include <string>

#include "net/download_batch.h"
#include "net/win32/stop_signal.h"
#include "platform/internet_request.h"

// How a transfer's session reaches the server, for its causes.
struct InternetRoute {
  // "the proxy host:port (update_proxy)", "the system's proxy host:port", or
  // empty when the session goes direct.
  std::wstring proxy;
  bool credentialsGiven = false;
  // A proxy that cannot be reached ends the transfer at once, unretried,
  // with `unreachable` set: the batch goes on without the proxy.
  bool mayGoDirect = false;
};

// `stop` cuts the transfer off at once, in a call blocked on the network or
// during a pause; what arrived stays in the target then. `cause` says why a
// transfer failed; `multiplexed` whether the last answer came over HTTP/2
// (left as it was when none came).
DownloadResult RunInternetTransfer(const platform::InternetSession& session, const InternetRoute& route,
                                   const DownloadJob& job, const DownloadOptions& options, StopSignal& stop,
                                   std::wstring& cause, bool& unreachable, bool& multiplexed);
