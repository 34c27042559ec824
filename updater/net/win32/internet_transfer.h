// One job of a download batch over the system's HTTP client, blocking: each
// attempt with its redirects, and the pauses between attempts.
#pragma once

#include "net/download_batch.h"
#include "net/win32/stop_signal.h"
#include "platform/internet_request.h"

// `stop` cuts the transfer off at once, in a call blocked on the network or
// during a pause; what arrived stays in the target then. `cause` says why a
// transfer failed; `multiplexed` whether the last answer came over HTTP/2
// (left as it was when none came).
DownloadResult RunInternetTransfer(const platform::InternetSession& session, const DownloadJob& job,
                                   const DownloadOptions& options, StopSignal& stop, std::wstring& cause,
                                   bool& multiplexed);
