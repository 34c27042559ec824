// A look at the bytes of one transfer while they arrive, for checks that must
// not read the file a second time (such as a hash of the package).
#pragma once

#include <cstddef>
#include <cstdint>

// Called on the thread that runs the download. Every response that fills the
// target starts with OnBegin: keptBytes 0 when the file starts again from
// zero, N when it resumes behind the N bytes already in the file (they are on
// disk then, so a hash can be taken over them again before going on). OnData
// follows with the body's bytes in order; after a failure the next attempt
// starts with OnBegin again.
class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  virtual void OnBegin(std::uint64_t keptBytes) = 0;
  virtual void OnData(const char* data, std::size_t size) = 0;
  // Once the whole body is in the file: false refuses it (DOWNLOAD_REFUSED,
  // not tried again), and the batch stops there as at any failure.
  virtual bool Accepts() { return true; }
};
