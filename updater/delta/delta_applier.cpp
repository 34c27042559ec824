#include "delta/delta_applier.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "archive/zip_input.h"
#include "archive/zip_output.h"
#include "delta/delta_format.h"
#include "delta/stream_inflater.h"
#include "platform/file_system.h"
#include "platform/temporary_path.h"

namespace delta {
namespace {

// The new file is written in pieces of this size: few records are larger
// than a few KiB, and a write each would cost more than the bytes; larger
// pieces fall out of the processor's cache between the read, the CRC-32 and
// the write.
constexpr std::size_t kChunk = 128 * 1024;

std::uint32_t Crc(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

// Byte-wise sums modulo 256, eight at a time: the low seven bits of each byte
// add without a carry out of it, the top bit is their exclusive or.
void AddBytes(unsigned char* to, const unsigned char* from, std::size_t size) {
  constexpr std::uint64_t kTop = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, to + i, 8);
    std::memcpy(&b, from + i, 8);
    const std::uint64_t sum = ((a & ~kTop) + (b & ~kTop)) ^ ((a ^ b) & kTop);
    std::memcpy(to + i, &sum, 8);
  }
  for (; i < size; ++i) to[i] = static_cast<unsigned char>(to[i] + from[i]);
}

class Rebuild {
 public:
  Rebuild(ZipInput& patch, ZipInput& oldFile, ZipOutput& out, const Header& header)
      : oldFile_(oldFile),
        out_(out),
        header_(header),
        control_(patch, kHeaderSize, header.controlLength),
        diff_(patch, kHeaderSize + header.controlLength, header.diffLength),
        extra_(patch, kHeaderSize + header.controlLength + header.diffLength, header.extraLength),
        output_(kChunk) {}

  DeltaResult Run() {
    while (produced_ < header_.newSize) {
      unsigned char raw[kRecordSize];
      if (!control_.Read(raw, sizeof raw)) return DeltaResult::BadDelta;
      const DeltaResult result = Apply(DecodeRecord(raw));
      if (result != DeltaResult::Ok) return result;
    }
    if (unchanged_ != 0 || changed_ != 0) return DeltaResult::BadDelta;
    if (!control_.Finished() || !diff_.Finished() || !extra_.Finished()) return DeltaResult::BadDelta;
    if (!Flush()) return DeltaResult::WriteFailed;
    return crc_ == header_.newCrc ? DeltaResult::Ok : DeltaResult::NewMismatch;
  }

 private:
  DeltaResult Apply(const Record& record) {
    const std::uint64_t left = header_.newSize - produced_;
    if (record.copy == 0 && record.extra == 0) return DeltaResult::BadDelta;
    if (record.copy > left || record.extra > left - record.copy) return DeltaResult::BadDelta;
    // The old position stays inside the old file, seek and copy included.
    const std::uint64_t oldSize = header_.oldSize;
    if (record.seek < 0 ? static_cast<std::uint64_t>(-(record.seek + 1)) + 1 > oldPos_
                        : static_cast<std::uint64_t>(record.seek) > oldSize - oldPos_)
      return DeltaResult::BadDelta;
    oldPos_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(oldPos_) + record.seek);
    if (record.copy > oldSize - oldPos_) return DeltaResult::BadDelta;
    // Old bytes are read straight into the output and changed there.
    for (std::uint64_t done = 0; done < record.copy;) {
      const std::size_t piece = Room(record.copy - done);
      if (piece == 0) return DeltaResult::WriteFailed;
      unsigned char* at = output_.data() + filled_;
      if (!oldFile_.ReadAt(oldPos_, at, piece)) return DeltaResult::ReadFailed;
      if (!AddDifferences(at, piece)) return DeltaResult::BadDelta;
      filled_ += piece;
      oldPos_ += piece;
      done += piece;
    }
    for (std::uint64_t done = 0; done < record.extra;) {
      const std::size_t room = Room(record.extra - done);
      if (room == 0) return DeltaResult::WriteFailed;
      const auto bytes = extra_.Take(room);
      if (bytes.empty()) return DeltaResult::BadDelta;
      std::memcpy(output_.data() + filled_, bytes.data(), bytes.size());
      filled_ += bytes.size();
      done += bytes.size();
    }
    produced_ += record.copy + record.extra;
    return DeltaResult::Ok;
  }

  // Free bytes in the output buffer for up to `wanted` more, written out
  // first when it is full; 0 when that write fails.
  std::size_t Room(std::uint64_t wanted) {
    if (filled_ == output_.size() && !Flush()) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(output_.size() - filled_, wanted));
  }

  bool Flush() {
    crc_ = Crc(crc_, output_.data(), filled_);
    const bool written = out_.Write(output_.data(), filled_) == filled_;
    filled_ = 0;
    return written;
  }

  // Adds the next `size` differences to the old bytes in place; unchanged
  // ones cost nothing.
  bool AddDifferences(unsigned char* bytes, std::size_t size) {
    while (size > 0) {
      if (unchanged_ == 0 && changed_ == 0) {
        if (!ReadCount(unchanged_) || !ReadCount(changed_) || (unchanged_ == 0 && changed_ == 0)) return false;
      }
      const std::size_t same = static_cast<std::size_t>(std::min<std::uint64_t>(unchanged_, size));
      unchanged_ -= same;
      bytes += same;
      size -= same;
      while (size > 0 && changed_ > 0) {
        const auto differences = diff_.Take(static_cast<std::size_t>(std::min<std::uint64_t>(changed_, size)));
        if (differences.empty()) return false;
        AddBytes(bytes, differences.data(), differences.size());
        changed_ -= differences.size();
        bytes += differences.size();
        size -= differences.size();
      }
    }
    return true;
  }

  // One LEB128 count of a segment, at most kMaxFileSize.
  bool ReadCount(std::uint64_t& count) {
    count = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      unsigned char byte = 0;
      if (!diff_.Read(&byte, 1)) return false;
      count |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return count <= kMaxFileSize;
    }
    return false;
  }

  ZipInput& oldFile_;
  ZipOutput& out_;
  const Header header_;
  StreamInflater control_;
  StreamInflater diff_;
  StreamInflater extra_;
  // What goes out next, `filled_` bytes of it so far.
  std::vector<unsigned char> output_;
  std::size_t filled_ = 0;
  std::uint64_t oldPos_ = 0;
  // Bytes of the new file the records made so far, written out or not.
  std::uint64_t produced_ = 0;
  // What is left of the current segment of the difference stream.
  std::uint64_t unchanged_ = 0;
  std::uint64_t changed_ = 0;
  std::uint32_t crc_ = Crc(0, nullptr, 0);
};

DeltaResult ReadHeader(ZipInput& patch, std::optional<Header>& header) {
  std::uint64_t patchSize = 0;
  unsigned char raw[kHeaderSize];
  if (!patch.SizeFromStart(patchSize)) return DeltaResult::ReadFailed;
  if (patchSize < kHeaderSize) return DeltaResult::BadDelta;
  if (!patch.ReadAt(0, raw, sizeof raw)) return DeltaResult::ReadFailed;
  header = DecodeHeader(raw, patchSize);
  return header ? DeltaResult::Ok : DeltaResult::BadDelta;
}

}  // namespace

std::optional<Header> ReadDeltaFileHeader(const std::wstring& patchPath) {
  ZipInput patch;
  std::optional<Header> header;
  if (patch.OpenFile(patchPath) != ZipResult::Ok || ReadHeader(patch, header) != DeltaResult::Ok) return std::nullopt;
  return header;
}

DeltaResult ApplyDelta(ZipInput& patch, ZipInput& oldFile, ZipOutput& out) {
  std::optional<Header> header;
  if (const DeltaResult read = ReadHeader(patch, header); read != DeltaResult::Ok) return read;
  // The old file's CRC-32 is not read here: the caller chose the delta by it,
  // and a wrong old file cannot pass the result's check.
  std::uint64_t oldSize = 0;
  if (!oldFile.SizeFromStart(oldSize)) return DeltaResult::ReadFailed;
  if (oldSize != header->oldSize) return DeltaResult::OldMismatch;
  return Rebuild(patch, oldFile, out, *header).Run();
}

DeltaResult ApplyDeltaFile(const std::wstring& patchPath, const std::wstring& oldPath, const std::wstring& newPath,
                           bool durable) {
  ZipInput patch;
  ZipInput oldFile;
  if (patch.OpenFile(patchPath) != ZipResult::Ok || oldFile.OpenFile(oldPath) != ZipResult::Ok)
    return DeltaResult::ReadFailed;
  // Written beside the target and renamed only when whole (and, when durable, on the disk).
  const std::wstring partial = platform::TemporaryPathFor(newPath);
  ZipOutput out;
  DeltaResult result = DeltaResult::WriteFailed;
  if (out.CreateFile(partial) == ZipResult::Ok) {
    result = ApplyDelta(patch, oldFile, out);
    if (!out.Close() && result == DeltaResult::Ok) result = DeltaResult::WriteFailed;
  }
  if (result == DeltaResult::Ok && !((!durable || platform::SyncFile(partial)) && platform::RenameFile(partial, newPath)))
    result = DeltaResult::WriteFailed;
  if (result != DeltaResult::Ok) platform::DeleteFile(partial);
  return result;
}

}  // namespace delta
