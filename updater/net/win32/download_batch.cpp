#include "net/download_batch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "net/batch_order.h"
#include "net/win32/internet_transfer.h"

// The session keeps the connections open for the next transfer; closing it
// closes them. `multiplexed`: the last answer came over HTTP/2.
struct CDownloadBatch::Connections {
  explicit Connections(const DownloadOptions& options)
      : session(L"MyAgent", options.timeouts.connectSeconds * 1000, options.timeouts.stallSeconds * 1000,
                std::max(1, options.transfers)) {}

  // The most transfers at once: one HTTP/2 connection carries many.
  std::size_t Limit(const DownloadOptions& options) const {
    return static_cast<std::size_t>(std::max(1, multiplexed ? options.streams : options.transfers));
  }

  platform::InternetSession session;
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
  if (!connections_ || !connections_->session.IsOpen()) connections_ = std::make_unique<Connections>(options_);
  Connections& connections = *connections_;
  const platform::InternetSession& session = connections.session;
  if (!session.IsOpen()) {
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
      bool multiplexed = connections.multiplexed;
      lock.unlock();
      std::wstring cause;
      DownloadResult result = RunInternetTransfer(session, jobs[i], options_, stop, cause, multiplexed);
      lock.lock();
      connections.multiplexed = multiplexed;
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
