// Inflates one zlib stream that lies in a byte range of the patch, a bounded
// piece at a time.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class ZipInput;

namespace delta {

class StreamInflater {
 public:
  StreamInflater(ZipInput& source, std::uint64_t offset, std::uint64_t length);
  ~StreamInflater();
  StreamInflater(const StreamInflater&) = delete;
  StreamInflater& operator=(const StreamInflater&) = delete;

  // Exactly `size` bytes; false when the stream ends first or is damaged.
  bool Read(unsigned char* out, std::size_t size);
  // The stream ended with its check value and used its whole range.
  bool Finished();

 private:
  bool Refill();

  ZipInput& source_;
  std::uint64_t next_;
  std::uint64_t end_;
  std::vector<unsigned char> input_;
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
};

}  // namespace delta
