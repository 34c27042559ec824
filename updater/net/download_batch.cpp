#include "net/download_batch.h"

#include <algorithm>
#include <memory>

#include "net/batch_order.h"
#include "net/curl_transfer.h"
#include "platform/environment.h"

namespace {

using Clock = CurlTransfer::Clock;
// The longest wait for network events, so that paused retries start on time.
constexpr long kMaxWaitMs = 1000;

enum class State { Waiting, Running, Ended };

// The easy handles of a batch, kept for the next transfer; the multi handle
// keeps the connections they opened.
class HandlePool {
 public:
  ~HandlePool() {
    for (CURL* easy : idle_) curl_easy_cleanup(easy);
  }
  CURL* Take() {
    if (idle_.empty()) return curl_easy_init();
    CURL* easy = idle_.back();
    idle_.pop_back();
    return easy;
  }
  // The transfer that lent it its error buffer may end before the handle is used again.
  void Give(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    idle_.push_back(easy);
  }

 private:
  std::vector<CURL*> idle_;
};

}  // namespace

// The multi handle keeps the connections its transfers opened, and whether
// the last answer came over a connection that multiplexes (HTTP/2).
struct CDownloadBatch::Connections {
  explicit Connections(const DownloadOptions& options)
      : multi(curl_multi_init()), routes(options.proxy, platform::EnvironmentValue) {
    if (!multi) return;
    const long connections = std::max(1, options.transfers);
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(multi, CURLMOPT_MAX_CONCURRENT_STREAMS, static_cast<long>(std::max(1, options.streams)));
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, connections);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, connections);
  }
  ~Connections() {
    if (multi) curl_multi_cleanup(multi);
  }
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // The most transfers at once: one connection carries many streams, while
  // HTTP/1.1 takes one connection for each.
  long Limit(const DownloadOptions& options) const {
    return std::max(1, multiplexed ? options.streams : options.transfers);
  }

  // Tells the log which way the transfers go, each time that changes; the
  // system's way without a proxy, where a run starts, says nothing new.
  void Describe(const ProxyRoute& route, const DownloadOptions& options) {
    std::wstring description = route.Description();
    if (description == described) return;
    const bool plain = described.empty() && !route.ViaProxy() && routes.setting().mode == ProxySetting::Mode::System;
    described = std::move(description);
    if (options.notice && !plain) options.notice(L"downloads go " + described);
  }

  CURLM* multi;
  bool multiplexed = false;
  ProxyRoutes routes;
  std::wstring described;
};

CDownloadBatch::CDownloadBatch(const DownloadOptions& options) : options_(options) {}

CDownloadBatch::~CDownloadBatch() = default;

std::vector<DownloadResult> CDownloadBatch::Run(const std::vector<DownloadJob>& jobs,
                                                const BatchOrder::Finished& finished) {
  EnsureCurlReady();
  const std::size_t count = jobs.size();
  BatchOrder order(count);
  causes_.assign(count, std::wstring());
  std::vector<State> states(count, State::Waiting);
  // Only the transfers under way hold state, so memory does not grow with the
  // list; one that pauses before its next attempt still holds its place.
  std::vector<std::unique_ptr<CurlTransfer>> transfers(count);
  long live = 0;

  HandlePool pool;
  if (!connections_ || !connections_->multi) connections_ = std::make_unique<Connections>(options_);
  CURLM* multi = connections_->multi;
  if (!multi) {
    if (count > 0) causes_.front() = L"no transfer could be set up";
    if (finished && count > 0) finished(0, DOWNLOAD_NET_ERROR);
    return order.results();
  }

  auto end = [&](std::size_t i, DownloadResult result, std::wstring cause) {
    causes_[i] = std::move(cause);
    order.End(i, result);
    states[i] = State::Ended;
    if (transfers[i]) --live;
    transfers[i].reset();
  };

  while (order.Report(finished)) {
    // Start in list order; nothing behind a failure, which ends the batch anyway.
    Clock::time_point now = Clock::now();
    Clock::time_point wake = now + std::chrono::milliseconds(kMaxWaitMs);
    for (std::size_t i = order.reported(); i < count && order.MayStart(i); ++i) {
      if (states[i] != State::Waiting) continue;
      if (!transfers[i]) {
        // Jobs start in list order: every one behind this has not started either.
        if (live >= connections_->Limit(options_)) break;
        RequestAddress address = MakeRequestAddress(jobs[i].url);
        if (address.refused != DOWNLOAD_OK) {
          end(i, address.refused, address.refusal);
          continue;
        }
        if (!options_.proxy.problem.empty()) {
          end(i, DOWNLOAD_NET_ERROR, options_.proxy.problem);
          continue;
        }
        transfers[i] = std::make_unique<CurlTransfer>(jobs[i], std::move(address), options_);
        ++live;
      }
      if (transfers[i]->notBefore() > now) {
        wake = std::min(wake, transfers[i]->notBefore());
        continue;
      }
      CURL* easy = pool.Take();
      if (!easy) {
        end(i, DOWNLOAD_NET_ERROR, L"no transfer could be set up");
        continue;
      }
      const ProxyRoute route = connections_->routes.For(transfers[i]->address());
      connections_->Describe(route, options_);
      transfers[i]->Prepare(easy, route);
      curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(i));
      curl_multi_add_handle(multi, easy);
      states[i] = State::Running;
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    bool ended = false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      CURLcode code = message->data.result;
      // The server's answer tells how many may follow at once; a transfer that got none tells nothing.
      long version = CURL_HTTP_VERSION_NONE;
      curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
      if (version != CURL_HTTP_VERSION_NONE) connections_->multiplexed = version >= CURL_HTTP_VERSION_2_0;
      void* index = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &index);
      curl_multi_remove_handle(multi, easy);
      pool.Give(easy);
      std::size_t i = reinterpret_cast<std::size_t>(index);
      ended = true;
      const bool system = connections_->routes.setting().mode == ProxySetting::Mode::System;
      if (transfers[i]->Finish(code, system) == CurlTransfer::Next::Done) {
        end(i, transfers[i]->result(), transfers[i]->failureCause());
        continue;
      }
      states[i] = State::Waiting;
      if (!transfers[i]->proxyFailure().empty() && connections_->routes.MayGoDirect()) {
        connections_->routes.GoDirect();
        if (options_.notice) {
          options_.notice(L"the system's proxy cannot be reached: the transfers go on without a proxy");
          options_.notice(L"cause: " + transfers[i]->proxyFailure());
        }
      }
    }
    if (ended) continue;
    long waitMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count());
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp(waitMs, 0L, kMaxWaitMs)), nullptr);
  }

  // Transfers cut off by a failure before them keep what arrived.
  for (std::size_t i = 0; i < count; ++i) {
    if (states[i] != State::Running) continue;
    curl_multi_remove_handle(multi, transfers[i]->easy());
    pool.Give(transfers[i]->easy());
    transfers[i].reset();
  }
  return order.results();
}
