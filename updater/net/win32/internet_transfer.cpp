#include "net/win32/internet_transfer.h"

#include <string_view>

#include "net/job_transfer.h"
#include "net/proxy_route.h"
#include "net/request_address.h"
#include "platform/ascii_case.h"

namespace {

using Ending = JobTransfer::Ending;

constexpr std::size_t kReadSize = 16384;

Ending EndingOf(platform::InternetFailure failure) {
  return failure == platform::InternetFailure::Broken ? Ending::Broken : Ending::Failed;
}

bool HasScheme(std::string_view url, std::string_view scheme) {
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (platform::AsciiUpper(url[i]) != platform::AsciiUpper(scheme[i])) return false;
  return true;
}

// Feeds the response head to the transfer line by line; false when there was
// no answer at all (a connection closed before a status line came, which the
// client may pass on as an empty head).
bool ReadHead(platform::InternetRequest& request, JobTransfer& transfer) {
  std::string head = request.Head();
  std::string_view rest = head;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (line != "\r\n" && line != "\n") transfer.OnHeaderLine(line);
  }
  return transfer.status() != 0;
}

// One attempt: the request, the redirects it leads to, and the body.
Ending Attempt(const platform::InternetSession& session, const RequestAddress& address, JobTransfer& transfer,
               StopSignal& stop, bool& unconnected, bool& multiplexed) {
  std::vector<std::string> headers = transfer.StartAttempt();
  std::string url = address.address;
  bool secure = address.secure;
  for (int redirects = 0;; ++redirects) {
    if (!transfer.OnRequest(secure)) return Ending::Failed;
    platform::InternetRequest request(session, url);
    StopSignal::Watch watch(stop, request);
    if (!request.Send(headers)) {
      unconnected = request.unconnected();
      return EndingOf(request.failure());
    }
    multiplexed = request.Multiplexed();
    if (!ReadHead(request, transfer)) return Ending::Broken;
    if (!transfer.OnHeadEnd()) return Ending::Failed;
    if (transfer.Redirects()) {
      if (redirects == kMaxRedirects) return Ending::Failed;
      url = platform::ResolveUrl(url, transfer.location());
      secure = HasScheme(url, "https");
      if (!secure && !HasScheme(url, "http")) return Ending::Failed;
      continue;
    }
    char buffer[kReadSize];
    while (true) {
      if (stop.IsSet()) return Ending::Failed;
      long long got = request.Read(buffer, sizeof buffer);
      if (got < 0) return EndingOf(request.failure());
      if (got == 0) return Ending::Complete;
      if (!transfer.OnBody(buffer, static_cast<std::size_t>(got))) return Ending::Failed;
      // A wait for data ends after the stall window; a trickle is caught here.
      if (transfer.Stalled(JobTransfer::Clock::now())) return Ending::Broken;
    }
  }
}

}  // namespace

DownloadResult RunInternetTransfer(const platform::InternetSession& session, const InternetRoute& route,
                                   const DownloadJob& job, const DownloadOptions& options, StopSignal& stop,
                                   std::wstring& cause, bool& unreachable, bool& multiplexed) {
  unreachable = false;
  RequestAddress address = MakeRequestAddress(job.url);
  if (address.refused != DOWNLOAD_OK) {
    cause = address.refusal;
    return address.refused;
  }
  JobTransfer transfer(job, options);
  while (true) {
    bool unconnected = false;
    const Ending ending = Attempt(session, address, transfer, stop, unconnected, multiplexed);
    // Through a proxy the first hop is the proxy: the server has seen nothing.
    unreachable = unconnected && !route.proxy.empty();
    if (unreachable && route.mayGoDirect) {
      cause = route.proxy + L" cannot be reached";
      return DOWNLOAD_NET_ERROR;
    }
    if (transfer.Finish(ending) == JobTransfer::Next::Done) break;
    if (!stop.WaitUntil(transfer.notBefore)) return DOWNLOAD_NET_ERROR;
  }
  cause = transfer.failureCause;
  if (!route.proxy.empty())
    cause = unreachable ? route.proxy + L" cannot be reached"
                        : ProxyAnswerCause(cause, transfer.status(), route.proxy, route.credentialsGiven);
  return transfer.result;
}
