#include "delta/stream_inflater.h"

#include <algorithm>

#include "archive/zip_input.h"

namespace delta {
namespace {

constexpr std::size_t kInputChunk = 64 * 1024;

}  // namespace

StreamInflater::StreamInflater(ZipInput& source, std::uint64_t offset, std::uint64_t length)
    : source_(source), next_(offset), end_(offset + length), input_(kInputChunk) {
  ready_ = inflateInit(&stream_) == Z_OK;
}

StreamInflater::~StreamInflater() {
  if (ready_) inflateEnd(&stream_);
}

bool StreamInflater::Refill() {
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), end_ - next_));
  if (size == 0 || !source_.ReadAt(next_, input_.data(), size)) return false;
  next_ += size;
  stream_.next_in = input_.data();
  stream_.avail_in = static_cast<uInt>(size);
  return true;
}

bool StreamInflater::Read(unsigned char* out, std::size_t size) {
  if (!ready_) return false;
  while (size > 0) {
    if (ended_) return false;
    if (stream_.avail_in == 0 && !Refill()) return false;
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    stream_.next_out = out;
    stream_.avail_out = piece;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status != Z_OK && (status != Z_BUF_ERROR || stream_.avail_in != 0)) {
      return false;
    }
    const std::size_t produced = piece - stream_.avail_out;
    out += produced;
    size -= produced;
  }
  return true;
}

bool StreamInflater::Finished() {
  if (!ready_) return false;
  unsigned char spare = 0;
  while (!ended_) {
    if (stream_.avail_in == 0 && !Refill()) return false;
    stream_.next_out = &spare;
    stream_.avail_out = 1;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (stream_.avail_out == 0) return false;  // more data than the records use
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status != Z_OK && (status != Z_BUF_ERROR || stream_.avail_in != 0)) {
      return false;
    }
  }
  return stream_.avail_in == 0 && next_ == end_;
}

}  // namespace delta
