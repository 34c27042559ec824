#include "net/download_batch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "net/batch_order.h"
#include "net/win32/internet_transfer.h"
#include "platform/text_convert.h"

namespace {

platform::InternetProxy SessionProxy(const ProxySetting& setting) {
  using Kind = platform::InternetProxy::Kind;
  switch (setting.mode) {
    case ProxySetting::Mode::Direct:
      return {Kind::Direct, L"", L"", L""};
    case ProxySetting::Mode::Explicit:
      return {Kind::Named, setting.Name(), platform::Utf8ToWide(setting.user), platform::Utf8ToWide(setting.password)};
    case ProxySetting::Mode::System:
      break;
  }
  return {Kind::System, L"", L"", L""};
}

std::unique_ptr<platform::InternetSession> OpenSession(const DownloadOptions& options,
                                                       const platform::InternetProxy& proxy) {
  return std::make_unique<platform::InternetSession>(L"MyAgent", options.timeouts.connectSeconds * 1000,
                                                     options.timeouts.stallSeconds * 1000,
                                                     std::max(1, options.transfers), proxy);
}

}  // namespace

// The session keeps the connections open for the next transfer; closing it
// closes them. Once the system's proxy could not be reached, a direct session
// serves the rest of the run. `multiplexed`: the last answer came over HTTP/2.
struct CDownloadBatch::Connections {
  explicit Connections(const DownloadOptions& options) : session(OpenSession(options, SessionProxy(options.proxy))) {
    const ProxySetting& setting = options.proxy;
    if (setting.mode == ProxySetting::Mode::Explicit) {
      route.proxy = L"the proxy " + setting.Name() + L" (update_proxy)";
      route.credentialsGiven = !setting.user.empty();
    } else if (setting.mode == ProxySetting::Mode::System) {
      // An automatic configuration names its proxy per request: only a fixed one is known here.
      const std::wstring fixed = ProxyListForLog(session->ConfiguredProxies());
      if (!fixed.empty()) route.proxy = L"the system's proxy " + fixed;
      route.mayGoDirect = !fixed.empty();
    }
    if (!options.notice || !session->IsOpen()) return;
    // Where the system names no fixed proxy the log says nothing new.
    if (!route.proxy.empty())
      options.notice(L"downloads go through " + route.proxy);
    else if (setting.mode == ProxySetting::Mode::Direct)
      options.notice(L"downloads go without a proxy (update_proxy is direct)");
  }

  // The most transfers at once: one HTTP/2 connection carries many.
  std::size_t Limit(const DownloadOptions& options) const {
    return static_cast<std::size_t>(std::max(1, multiplexed ? options.streams : options.transfers));
  }
  // The session the next transfer uses, and its route.
  const platform::InternetSession& Current() const { return direct ? *direct : *session; }
  InternetRoute CurrentRoute() const { return direct ? InternetRoute{} : route; }
  // After `cause`: the rest of the run goes direct; false when no session could be opened.
  bool GoDirect(const DownloadOptions& options, const std::wstring& cause) {
    if (direct) return direct->IsOpen();
    direct = OpenSession(options, {platform::InternetProxy::Kind::Direct, L"", L"", L""});
    if (options.notice) {
      options.notice(L"the system's proxy cannot be reached: the transfers go on without a proxy");
      options.notice(L"cause: " + cause);
    }
    return direct->IsOpen();
  }

  std::unique_ptr<platform::InternetSession> session;
  InternetRoute route;
  std::unique_ptr<platform::InternetSession> direct;
  bool multiplexed = false;
};

CDownloadBatch::CDownloadBatch(const DownloadOptions& options) : options_(options) {}

CDownloadBatch::~CDownloadBatch() = default;

std::vector<DownloadResult> CDownloadBatch::Run(const std::vector<DownloadJob>& jobs,
                                                const BatchOrder::Finished& finished) {
  const std::size_t count = jobs.size();
  BatchOrder order(count);
  causes_.assign(count, std::wstring());
  if (count == 0) return order.results();
  if (!options_.proxy.problem.empty()) {
    causes_.front() = options_.proxy.problem;
    if (finished) finished(0, DOWNLOAD_NET_ERROR);
    return order.results();
  }
  if (!connections_ || !connections_->session->IsOpen()) connections_ = std::make_unique<Connections>(options_);
  Connections& connections = *connections_;
  if (!connections.session->IsOpen()) {
    causes_.front() = L"no transfer could be set up";
    if (finished) finished(0, DOWNLOAD_NET_ERROR);
    return order.results();
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  std::size_t active = 0;  // workers still taking jobs
  bool over = false;
  StopSignal stop;
  // Each worker takes the next job in list order; nothing starts behind a failure.
  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (!over && next < count && order.MayStart(next)) {
      std::size_t i = next++;
      std::wstring cause;
      bool unreachable = false;
      DownloadResult result = DOWNLOAD_NET_ERROR;
      // Run again once, direct, when the system's proxy could not be reached.
      for (int tries = 0; tries < 2; ++tries) {
        const platform::InternetSession& session = connections.Current();
        const InternetRoute route = connections.CurrentRoute();
        bool multiplexed = connections.multiplexed;
        lock.unlock();
        result = RunInternetTransfer(session, route, jobs[i], options_, stop, cause, unreachable, multiplexed);
        lock.lock();
        connections.multiplexed = multiplexed;
        if (!(unreachable && route.mayGoDirect) || !connections.GoDirect(options_, cause)) break;
      }
      causes_[i] = std::move(cause);
      order.End(i, result);
      changed.notify_all();
    }
    --active;
  };
  std::vector<std::thread> workers;
  // Reports on this thread, outside the lock, so that the workers go on
  // meanwhile; more workers join once an answer came over HTTP/2.
  std::unique_lock<std::mutex> lock(mutex);
  while (true) {
    for (; !over && next + active < count && active < connections.Limit(options_); ++active) workers.emplace_back(work);
    std::vector<std::pair<std::size_t, DownloadResult>> ready;
    over = !order.Report([&](std::size_t i, DownloadResult result) {
      ready.emplace_back(i, result);
      return true;
    });
    lock.unlock();
    bool goOn = true;
    for (std::size_t k = 0; k < ready.size() && goOn && finished; ++k) goOn = finished(ready[k].first, ready[k].second);
    lock.lock();
    over = over || !goOn;
    // Transfers behind a failure are cut off at once; their targets stay resumable.
    if (over) {
      stop.Set();
      break;
    }
    changed.wait(lock, [&] { return order.Ended(order.reported()); });
  }
  lock.unlock();
  for (std::thread& worker : workers) worker.join();
  return order.results();
}
