/*
 * Feeds a byte range of the source through zlib using two fixed buffers, so memory does not grow
 * with the stream. Take hands out bytes from the output buffer and calls Inflate only once that is
 * used up; Inflate in turn calls Refill when zlib has no input left. Finished is meant for after
 * the last Take or Read.
 */
#include "delta/stream_inflater.h"

#include <algorithm>
#include <cstring>

#include "archive/zip_input.h"

namespace delta {
namespace {

constexpr std::size_t kInputChunk = 256 * 1024;
constexpr std::size_t kOutputChunk = 256 * 1024;

}  // namespace

StreamInflater::StreamInflater(ZipInput& source, std::uint64_t offset, std::uint64_t length)
    : source_(source), next_(offset), end_(offset + length), input_(kInputChunk), output_(kOutputChunk) {
  ready_ = inflateInit(&stream_) == Z_OK;
}

StreamInflater::~StreamInflater() {
  if (ready_) inflateEnd(&stream_);
}

bool StreamInflater::Refill() {
  // A range of 600 KiB is read as 256, 256 and 88 KiB; nothing past end_ is touched.
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), end_ - next_));
  if (size == 0 || !source_.ReadAt(next_, input_.data(), size)) return false;
  next_ += size;
  stream_.next_in = input_.data();
  stream_.avail_in = static_cast<uInt>(size);
  return true;
}

bool StreamInflater::Inflate() {
  taken_ = 0;
  held_ = 0;
  while (ready_ && !ended_) {
    if (stream_.avail_in == 0 && !Refill()) return false;
    stream_.next_out = output_.data();
    stream_.avail_out = static_cast<uInt>(output_.size());
    const int status = inflate(&stream_, Z_NO_FLUSH);
    // Z_BUF_ERROR with no input left only means that more is needed, so the loop refills; other
    // errors are damage.
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status != Z_OK && (status != Z_BUF_ERROR || stream_.avail_in != 0)) {
      return false;
    }
    held_ = output_.size() - stream_.avail_out;
    if (held_ > 0) return true;
  }
  return false;
}

std::span<const unsigned char> StreamInflater::Take(std::size_t most) {
  if (taken_ == held_ && !Inflate()) return {};
  const std::size_t size = std::min(most, held_ - taken_);
  const std::span<const unsigned char> bytes(output_.data() + taken_, size);
  taken_ += size;
  return bytes;
}

bool StreamInflater::Read(unsigned char* out, std::size_t size) {
  while (size > 0) {
    const std::span<const unsigned char> bytes = Take(size);
    if (bytes.empty()) return false;
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
    size -= bytes.size();
  }
  return true;
}

bool StreamInflater::Finished() {
  // Bytes inflated but not taken mean that the records used less than the stream holds.
  if (!ready_ || taken_ != held_) return false;
  // More data than the records use is damage as well.
  if (!ended_ && Inflate()) return false;
  return ended_ && stream_.avail_in == 0 && next_ == end_;
}

}  // namespace delta
