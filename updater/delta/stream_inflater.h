// Inflates one zlib stream that lies in a byte range of the patch, a bounded
// piece at a time, into a buffer of its own that callers read in place.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ZipInput;

namespace delta {

class StreamInflater {
 public:
  StreamInflater(ZipInput& source, std::uint64_t offset, std::uint64_t length);
  ~StreamInflater();
  StreamInflater(const StreamInflater&) = delete;
  StreamInflater& operator=(const StreamInflater&) = delete;

  // The next bytes, at least one and at most `most` (not 0), valid until the
  // next call; empty when the stream ends first or is damaged.
  std::span<const unsigned char> Take(std::size_t most);
  // Exactly `size` bytes; false when the stream ends first or is damaged.
  bool Read(unsigned char* out, std::size_t size);
  // Every byte was taken, and the stream ended with its check value and used
  // its whole range.
  bool Finished();

 private:
  bool Refill();
  // Inflates into the emptied buffer; false when nothing more comes.
  bool Inflate();

  ZipInput& source_;
  std::uint64_t next_;
  std::uint64_t end_;
  std::vector<unsigned char> input_;
  std::vector<unsigned char> output_;
  std::size_t taken_ = 0;
  std::size_t held_ = 0;
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
};

}  // namespace delta
