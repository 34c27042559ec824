// Tells the workers of a batch to stop: wakes those that pause, and cancels
// the requests they wait on, from the stopping thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/internet_request.h"

class StopSignal {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    for (platform::InternetRequest* request : requests_) request->Cancel();
    changed_.notify_all();
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
  }
  // False when the signal came before `until`.
  bool WaitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_until(lock, until, [this] { return set_; });
  }

  // While a request is watched, a stop cancels it at once.
  class Watch {
   public:
    Watch(StopSignal& signal, platform::InternetRequest& request) : signal_(signal), request_(request) {
      std::lock_guard<std::mutex> lock(signal_.mutex_);
      if (signal_.set_) request_.Cancel();
      signal_.requests_.push_back(&request_);
    }
    ~Watch() {
      std::lock_guard<std::mutex> lock(signal_.mutex_);
      signal_.requests_.erase(std::find(signal_.requests_.begin(), signal_.requests_.end(), &request_));
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    StopSignal& signal_;
    platform::InternetRequest& request_;
  };

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
  std::vector<platform::InternetRequest*> requests_;  // one per worker at most
};
