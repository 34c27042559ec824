/*
 * Works through queued records one at a time on its own thread and keeps each outcome by record
 * pointer; one mutex and one condition variable serve callers and worker alike.
 */
#include "engine/unpack_queue.h"

#include <utility>

// worker_ is declared last, so the mutex and containers Serve uses exist before the thread starts.
UnpackQueue::UnpackQueue(Work work) : work_(std::move(work)), worker_([this] { Serve(); }) {}

UnpackQueue::~UnpackQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Serve returns only when it finds this list empty, so join would otherwise wait for every
    // queued record.
    waiting_.clear();
  }
  changed_.notify_all();
  worker_.join();
}

void UnpackQueue::Add(const UpdateFileInfo* record) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    added_.insert(record);
    waiting_.push_back(record);
  }
  changed_.notify_all();
}

bool UnpackQueue::Holds(const UpdateFileInfo* record) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return added_.count(record) != 0;
}

UnpackOutcome UnpackQueue::Wait(const UpdateFileInfo* record) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_.count(record) != 0; });
  return done_[record];
}

void UnpackQueue::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    const UpdateFileInfo* record = waiting_.front();
    waiting_.pop_front();
    // Add, Holds and Wait can take the mutex while the work runs.
    lock.unlock();
    const UnpackOutcome outcome = work_(*record);
    lock.lock();
    done_[record] = outcome;
    changed_.notify_all();
  }
}
