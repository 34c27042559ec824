// Packages unpacked and checked on a worker thread in list order while later
// packages still download; the unpack phase collects the outcomes in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "engine/update_file_info.h"

enum class UnpackOutcome {
  Unpacked,
  Broken,              // the package cannot be read or unpacked
  NotListedPackage,    // not the package the signed release lists
  NotAnnouncedContent  // the content's CRC-32 is not the manifest's
};

class UnpackQueue {
 public:
  using Work = std::function<UnpackOutcome(const UpdateFileInfo&)>;
  explicit UnpackQueue(Work work);
  // Drops what has not started and waits for the record under way.
  ~UnpackQueue();
  UnpackQueue(const UnpackQueue&) = delete;
  UnpackQueue& operator=(const UnpackQueue&) = delete;

  // `record`'s package is in place (or it needs none); its work starts after
  // that of every record added before it.
  void Add(const UpdateFileInfo* record);
  bool Holds(const UpdateFileInfo* record) const;
  // Waits for `record`'s outcome; it must have been added.
  UnpackOutcome Wait(const UpdateFileInfo* record);

 private:
  void Serve();

  Work work_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<const UpdateFileInfo*> waiting_;
  std::map<const UpdateFileInfo*, UnpackOutcome> done_;
  std::set<const UpdateFileInfo*> added_;
  bool stopping_ = false;
  std::thread worker_;
};
