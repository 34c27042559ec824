// Adds the body bytes of a transfer to a total, passing them on to another
// observer when there is one. The transfers of a batch may run on several
// threads, so the total is atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "net/download_observer.h"

class ByteCountObserver : public DownloadObserver {
 public:
  ByteCountObserver(std::atomic<std::uint64_t>& total, DownloadObserver* next) : total_(total), next_(next) {}
  void OnBegin(std::uint64_t keptBytes) override {
    if (next_) next_->OnBegin(keptBytes);
  }
  void OnData(const char* data, std::size_t size) override {
    total_ += size;
    if (next_) next_->OnData(data, size);
  }
  bool Accepts() override { return !next_ || next_->Accepts(); }

 private:
  std::atomic<std::uint64_t>& total_;
  DownloadObserver* next_;
};
