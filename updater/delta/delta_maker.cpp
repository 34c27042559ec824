/*
 * Builds a delta as a header followed by three zlib streams: control records, byte differences and
 * extra bytes. The old file is indexed by its suffixes, the stretches found with that index are
 * turned into records, and each stream is deflated on its own. The header comes last in the making
 * but first in the output, because it holds the deflated lengths. The file form wraps this with
 * whole-file reads and a write through a temporary path.
 */
#include "delta/delta_maker.h"

#include <zlib.h>

#include <cstdint>

#include "delta/alignment_finder.h"
#include "delta/delta_format.h"
#include "delta/suffix_index.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/temporary_path.h"

namespace delta {
namespace {

std::optional<std::vector<unsigned char>> Deflate(const std::vector<unsigned char>& data) {
  // compressBound gives the worst case, so the output always has room; compress2 then sets size to
  // the bytes really used.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<unsigned char> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
    return std::nullopt;
  out.resize(size);
  return out;
}

std::uint32_t Crc(std::span<const unsigned char> data) {
  // This start value is 0, which is also the result for an empty file.
  uLong crc = crc32(0, nullptr, 0);
  // zlib takes at most 4 GiB - 1 at once, which every file here is.
  return static_cast<std::uint32_t>(crc32(crc, data.data(), static_cast<uInt>(data.size())));
}

// The whole file, read at its own size.
std::optional<std::string> ReadWhole(const std::wstring& path) {
  platform::File file = platform::File::Open(path, platform::File::Mode::Read);
  // A file that did not open gets size -1, so one test below covers it together with a failed size
  // query.
  const std::int64_t size = file.IsOpen() ? file.Size() : -1;
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileSize) return std::nullopt;
  std::string content(static_cast<std::size_t>(size), '\0');
  for (std::size_t have = 0; have < content.size();) {
    const long long got = file.Read(content.data() + have, content.size() - have);
    // A read may return less than asked, hence the loop; an end before the measured size fails
    // instead of leaving zero bytes at the tail.
    if (got <= 0) return std::nullopt;
    have += static_cast<std::size_t>(got);
  }
  return content;
}

struct Streams {
  std::vector<unsigned char> control;
  std::vector<unsigned char> diff;
  std::vector<unsigned char> extra;
};

// Walks the new file from start to end, so the stretches must be in order of newStart and must not
// overlap; otherwise the unsigned extra length would wrap. Example: a new file of 35 bytes with
// one stretch at new 10, old 40, length 20 gives the records (0, 0, 10) and (40, 20, 5).
Streams Encode(const std::vector<Stretch>& stretches, std::span<const unsigned char> oldFile,
               std::span<const unsigned char> newFile) {
  Streams streams;
  std::size_t oldPos = 0;
  std::size_t newPos = 0;
  auto record = [&](std::size_t oldStart, std::size_t copy, std::size_t extraEnd) {
    // The first field is a move relative to where the last copy ended in the old file. It is
    // signed, since moved blocks can lie further back.
    const Record r{static_cast<std::int64_t>(oldStart) - static_cast<std::int64_t>(oldPos), copy,
                   extraEnd - (newPos + copy)};
    // Differences wrap modulo 256: new 0x10 less old 0xF0 is stored as 0x20, and adding it to 0xF0
    // gives 0x10 again.
    for (std::size_t i = 0; i < copy; ++i)
      streams.diff.push_back(static_cast<unsigned char>(newFile[newPos + i] - oldFile[oldStart + i]));
    streams.extra.insert(streams.extra.end(), newFile.begin() + static_cast<std::ptrdiff_t>(newPos + copy),
                         newFile.begin() + static_cast<std::ptrdiff_t>(extraEnd));
    unsigned char raw[kRecordSize];
    EncodeRecord(r, raw);
    streams.control.insert(streams.control.end(), raw, raw + sizeof raw);
    oldPos = oldStart + copy;
    newPos = extraEnd;
  };
  // Bytes before the first stretch go out as extra bytes of a record that copies nothing.
  const std::size_t firstStart = stretches.empty() ? newFile.size() : stretches.front().newStart;
  // Without stretches the whole new file becomes extra bytes; an empty new file then gets no
  // record at all.
  if (firstStart > 0) record(0, 0, firstStart);
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    // The bytes between the end of this stretch and the start of the next, or the end of the file,
    // become this record's extra bytes.
    const std::size_t next = i + 1 < stretches.size() ? stretches[i + 1].newStart : newFile.size();
    record(stretches[i].oldStart, stretches[i].length, next);
  }
  return streams;
}

}  // namespace

std::optional<std::vector<unsigned char>> MakeDelta(std::span<const unsigned char> oldFile,
                                                    std::span<const unsigned char> newFile) {
  if (oldFile.size() > kMaxFileSize || newFile.size() > kMaxFileSize) return std::nullopt;
  SuffixIndex index;
  if (!index.Build(oldFile)) return std::nullopt;
  const Streams streams = Encode(FindStretches(index, oldFile, newFile), oldFile, newFile);
  const auto control = Deflate(streams.control);
  const auto diff = Deflate(EncodeDifferences(streams.diff));
  const auto extra = Deflate(streams.extra);
  if (!control || !diff || !extra) return std::nullopt;
  Header header;
  header.oldSize = oldFile.size();
  header.newSize = newFile.size();
  header.oldCrc = Crc(oldFile);
  header.newCrc = Crc(newFile);
  header.controlLength = control->size();
  header.diffLength = diff->size();
  header.extraLength = extra->size();
  const auto head = EncodeHeader(header);
  std::vector<unsigned char> out(head.begin(), head.end());
  // The streams must follow in the same order as their lengths in the header: control, diff,
  // extra.
  for (const auto* stream : {&*control, &*diff, &*extra}) out.insert(out.end(), stream->begin(), stream->end());
  return out;
}

bool MakeDeltaFile(const std::wstring& oldPath, const std::wstring& newPath, const std::wstring& deltaPath) {
  const std::optional<std::string> oldFile = ReadWhole(oldPath);
  const std::optional<std::string> newFile = ReadWhole(newPath);
  if (!oldFile || !newFile) return false;
  const auto bytes = [](const std::string& s) {
    return std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  const auto patch = MakeDelta(bytes(*oldFile), bytes(*newFile));
  if (!patch) return false;
  const std::wstring partial = platform::TemporaryPathFor(deltaPath);
  platform::File out = platform::File::Open(partial, platform::File::Mode::CreateTruncate);
  // The rename comes last, after the data is written, synced and closed, so a failure before it
  // never leaves a half-written delta under the final name.
  const bool written = out.IsOpen() && out.Write(patch->data(), patch->size()) == patch->size() && out.Sync() &&
                       out.Close() && platform::RenameFile(partial, deltaPath);
  if (!written) platform::DeleteFile(partial);
  return written;
}

}  // namespace delta
