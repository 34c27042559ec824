/*
 * Opens a ZIP archive from a file, a handle or memory, then describes, finds and extracts its
 * entries. Open locates the end record, which gives the place of the central directory and shift_,
 * the distance added to offsets stored in the archive. A forward-only walker (currentPosition_,
 * current_, record_) steps through the directory, and OpenEntryData builds an EntryStream for the
 * entry it stands on, so GoToEntry must come first. Extraction to a file finishes in one call,
 * while extraction to memory continues over repeated calls, with memoryEntry_ holding the index in
 * progress.
 */
#include "archive/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "archive/dos_date_time.h"
#include "archive/little_endian.h"
#include "archive/zip_format.h"
#include "platform/ascii_case.h"
#include "platform/file.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"
#include "platform/handle.h"
#include "platform/path_limit.h"
#include "platform/path_separator.h"
#include "platform/text_convert.h"

using namespace zipformat;

namespace {

constexpr std::uint64_t kSearchWindow = 65535;
constexpr std::size_t kSearchStep = 1024;
constexpr std::size_t kSearchBuffer = kSearchStep + 4;
// Longest stored name read when describing.
constexpr std::size_t kDescribeNameCapacity = platform::kMaxPathLength;
// Lookup names are shorter than this many units.
constexpr std::size_t kLookupNameUnits = 256;

// Internal results of the entry stream.
constexpr long long kReadFailed = -1;
constexpr long long kNoEntry = -102;

// The name ends at its first NUL byte, even when the stored length is greater. A result that is
// too long is shortened, not rejected.
std::wstring DecodeName(const std::string& bytes) {
  std::string_view view(bytes.data(), strnlen(bytes.data(), bytes.size()));
  std::wstring name = platform::Cp936ToWide(view);
  if (name.size() > kDescribeNameCapacity) name.resize(kDescribeNameCapacity);
  return name;
}

// The value mixes DOS attribute bits with Unix mode bits, and either kind can mark a directory or
// a read-only entry. A clear owner-write bit counts as read-only, so a value of 0 gives normal
// plus read-only.
std::uint32_t AttributesFromExternal(std::uint32_t a) {
  std::uint32_t attributes = kAttributeNormal;
  if ((a & kUnixDirectory) || (a & kAttributeDirectory)) attributes = kAttributeDirectory | kAttributeNormal;
  if (a & kAttributeArchive) attributes |= kAttributeArchive;
  if (a & kAttributeHidden) attributes |= kAttributeHidden;
  if (!(a & kUnixOwnerWrite) || (a & kAttributeReadOnly)) attributes |= kAttributeReadOnly;
  if (a & kAttributeSystem) attributes |= kAttributeSystem;
  return attributes;
}

// Created files get rw-r--r--, without write bits for read-only entries and with
// execute bits when the entry carries the Unix owner-execute bit.
unsigned PermissionsFor(std::uint32_t attributes, std::uint32_t external) {
  // 0644 becomes 0444 for a read-only entry, 0755 for an executable one and 0555 for both.
  unsigned mode = 0644;
  if (attributes & kAttributeReadOnly) mode &= ~0222u;
  if (external & kUnixOwnerExecute) mode |= 0111;
  return mode;
}

// The search for a parent step is on plain text, so "a../b" matches as well as "../b". Callers
// create no folders for a path that gives true, and an empty path is among these.
bool IsUnsafeRelative(std::wstring_view path) {
  if (path.empty()) return true;
  bool absolute = path[0] == L'/' || path[0] == L'\\' || (path.size() > 1 && path[1] == L':');
  return absolute || path.find(L"../") != std::wstring_view::npos ||
         path.find(L"..\\") != std::wstring_view::npos;
}

}  // namespace

// The one entry open for reading: its compressed input and, for deflate, the inflate stream.
class ZipReader::EntryStream {
 public:
  ~EntryStream() {
    // inflateEnd must run only on a stream that inflateInit2 has set up, so the flag decides and
    // not the method.
    if (inflating_) inflateEnd(&stream_);
  }
  bool Start(std::uint16_t method, std::uint64_t dataPosition, std::uint32_t compressed,
             std::uint32_t uncompressed) {
    method_ = method;
    next_ = dataPosition;
    compressedLeft_ = compressed;
    uncompressedLeft_ = uncompressed;
    if (method_ == kMethodDeflated) {
      // Negative window bits select raw deflate data without a zlib header or checksum, which is
      // the form ZIP entries use.
      if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return false;
      inflating_ = true;
    }
    return true;
  }

  // Returns the number of bytes delivered, 0 at the end of the entry, or kReadFailed when the
  // input cannot be read. The place in the entry is kept between calls: 10000 intact bytes read
  // through a 4096-byte buffer arrive as 4096, 4096, 1808 and then 0.
  long long Read(ZipInput& input, void* buffer, std::size_t length) {
    if (length == 0) return 0;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, uncompressedLeft_));
    std::size_t delivered = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (delivered < want) {
      // Loads a new block only when the previous one is used up, because the new bytes overwrite
      // input_ from its start.
      if (available_ == 0 && compressedLeft_ > 0) {
        std::size_t n = std::min<std::size_t>(kDataBufferSize, compressedLeft_);
        if (!input.ReadAt(next_, input_, n)) return kReadFailed;
        next_ += n;
        compressedLeft_ -= static_cast<std::uint32_t>(n);
        inputAt_ = 0;
        available_ = n;
      }
      if (method_ == kMethodStored) {
        std::size_t n = std::min(want - delivered, available_);
        if (n == 0) break;  // the stored data ends before its stated size
        std::memcpy(out + delivered, input_ + inputAt_, n);
        inputAt_ += n;
        available_ -= n;
        delivered += n;
        continue;
      }
      stream_.next_in = input_ + inputAt_;
      stream_.avail_in = static_cast<uInt>(available_);
      stream_.next_out = out + delivered;
      stream_.avail_out = static_cast<uInt>(want - delivered);
      // This runs even with no input left, since inflate may still hold output that did not fit
      // earlier. When it can make no progress it returns Z_BUF_ERROR, which ends the loop.
      int status = inflate(&stream_, Z_SYNC_FLUSH);
      std::size_t produced = (want - delivered) - stream_.avail_out;
      // avail_in now holds what inflate left unread. If 100 of 400 bytes remain, inputAt_ moves on
      // by 300 and the next round starts there.
      inputAt_ += available_ - stream_.avail_in;
      available_ = stream_.avail_in;
      delivered += produced;
      if (status != Z_OK) break;  // stream end or damage: the entry ends here
    }
    uncompressedLeft_ -= static_cast<std::uint32_t>(delivered);
    return static_cast<long long>(delivered);
  }

 private:
  unsigned char input_[kDataBufferSize];
  std::size_t inputAt_ = 0;
  std::size_t available_ = 0;
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own
  // functions.
  z_stream stream_{};
  bool inflating_ = false;
  std::uint16_t method_ = 0;
  // Input position of the next block to load, with shift_ already included.
  std::uint64_t next_ = 0;
  // Counts only bytes not yet loaded, so those waiting in input_ are no longer part of it.
  std::uint32_t compressedLeft_ = 0;
  std::uint32_t uncompressedLeft_ = 0;
};

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() { Close(); }

// An open archive has to be closed before another Open, which otherwise returns NotReady and
// leaves the current one as it is. `size` is used for the memory kind alone.
ZipResult ZipReader::Open(const void* source, std::uint32_t size, ZipSourceKind kind) {
  if (open_) return ZipResult::NotReady;
  // Taken once here, so folders created by later extractions go below the folder that is current
  // now.
  root_ = platform::CurrentFolder() + platform::kPathSeparatorText;
  ZipResult result = ZipResult::Ok;
  switch (kind) {
    case ZipSourceKind::FileName:
      if (!source) return ZipResult::BadArgs;
      result = input_.OpenFile(static_cast<const wchar_t*>(source));
      break;
    case ZipSourceKind::Handle:
      if (!source) return ZipResult::BadArgs;
      result = input_.OpenHandle(*static_cast<const platform::NativeHandle*>(source));
      break;
    case ZipSourceKind::Memory:
      input_.OpenMemory(source, size);
      break;
    default:
      return ZipResult::BadArgs;
  }
  if (result != ZipResult::Ok) return result;
  std::uint64_t position = 0;
  result = FindEndRecord(position);
  if (result == ZipResult::Ok) result = ReadEndRecord(position);
  if (result != ZipResult::Ok) {
    input_.Close();
    return result;
  }
  open_ = true;
  // The outcome is not tested: an archive with no entries or with a damaged first record still
  // opens, and the calls that need an entry report the failure.
  GoToFirstEntry();
  return ZipResult::Ok;
}

// The last end-record signature in the final 65535 bytes; reads of 1028 bytes
// overlap by 4 so a signature across a boundary is still seen.
ZipResult ZipReader::FindEndRecord(std::uint64_t& position) {
  std::uint64_t size = 0;
  if (!input_.SizeFromStart(size)) return ZipResult::EndRecordNotFound;
  const std::uint64_t window = std::min(size, kSearchWindow);
  unsigned char buffer[kSearchBuffer];
  // `back` is the distance from the end covered so far. In a 5000-byte source the first read
  // covers offsets 3972 to 4999 and the second 2948 to 3975. A source of 4 bytes or fewer never
  // enters the loop.
  std::uint64_t back = 4;
  while (back < window) {
    back = std::min<std::uint64_t>(back + kSearchStep, window);
    const std::uint64_t readFrom = size - back;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kSearchBuffer, back));
    if (!input_.ReadAt(input_.start() + readFrom, buffer, length)) return ZipResult::EndRecordNotFound;
    // Going from high to low offsets makes the last signature in the block win. The first `i` is
    // length - 4, which keeps the four-byte read inside the data.
    for (std::size_t i = length - 4 + 1; i-- > 0;) {
      if (GetLe32(buffer + i) != kEndRecordSignature) continue;
      if (readFrom + i == 0) break;  // a signature at the very start does not count
      position = readFrom + i;
      return ZipResult::Ok;
    }
  }
  return ZipResult::EndRecordNotFound;
}

ZipResult ZipReader::ReadEndRecord(std::uint64_t position) {
  unsigned char record[kEndRecordSize];
  if (!input_.ReadAt(input_.start() + position, record, sizeof record)) return ZipResult::EndRecordNotFound;
  const std::uint16_t disk = GetLe16(record + 4);
  const std::uint16_t centralDisk = GetLe16(record + 6);
  const std::uint16_t entriesHere = GetLe16(record + 8);
  const std::uint16_t entriesTotal = GetLe16(record + 10);
  centralSize_ = GetLe32(record + 12);
  centralOffset_ = GetLe32(record + 16);
  // The end record is taken to follow the central directory directly, so this sum is where it
  // would lie with nothing in front. With offset 600, size 300 and the record found at 1000 in a
  // source that starts at 0, shift_ becomes 100 and the directory is read from 700. The cast keeps
  // the sum from overflowing 32 bits.
  const std::uint64_t centralEnd = static_cast<std::uint64_t>(centralOffset_) + centralSize_;
  // Archives split over several disks are refused. The last test also keeps the unsigned
  // subtraction for shift_ from wrapping.
  if (disk != 0 || centralDisk != 0 || entriesHere != entriesTotal || position + input_.start() < centralEnd)
    return ZipResult::EndRecordInconsistent;
  // Bytes in front of the archive proper: a program stub, or what precedes a handle's position.
  shift_ = input_.start() + position - centralEnd;
  endRecordPosition_ = input_.start() + position;
  entryCount_ = entriesTotal;
  return ZipResult::Ok;
}

// `position` is an offset as the archive counts it; shift_ is added here, so callers must not add
// it themselves. r.nameLength keeps the stored length even when `name` is cut to nameCapacity.
bool ZipReader::ReadCentralRecord(std::uint64_t position, CentralRecord& r, std::string* name,
                                  std::size_t nameCapacity) {
  unsigned char b[kCentralRecordSize];
  if (!input_.ReadAt(position + shift_, b, sizeof b) || GetLe32(b) != kCentralRecordSignature) return false;
  r.versionMadeBy = GetLe16(b + 4);
  r.versionNeeded = GetLe16(b + 6);
  r.flags = GetLe16(b + 8);
  r.method = GetLe16(b + 10);
  r.dosDateTime = GetLe32(b + 12);
  r.crc32 = GetLe32(b + 16);
  r.compressedSize = GetLe32(b + 20);
  r.uncompressedSize = GetLe32(b + 24);
  r.nameLength = GetLe16(b + 28);
  r.extraLength = GetLe16(b + 30);
  r.commentLength = GetLe16(b + 32);
  r.diskNumberStart = GetLe16(b + 34);
  r.internalAttributes = GetLe16(b + 36);
  r.externalAttributes = GetLe32(b + 38);
  r.localHeaderOffset = GetLe32(b + 42);
  if (name) {
    name->assign(std::min<std::size_t>(r.nameLength, nameCapacity), '\0');
    if (!input_.ReadAt(position + shift_ + kCentralRecordSize, name->data(), name->size())) return false;
  }
  return true;
}

void ZipReader::GoToFirstEntry() {
  currentPosition_ = centralOffset_;
  current_ = 0;
  currentValid_ = ReadCentralRecord(currentPosition_, record_, nullptr, 0);
}

bool ZipReader::GoToNextEntry() {
  // At the last entry the walker stays where it is and remains valid, so false does not always
  // mean damage.
  if (!currentValid_ || current_ + 1 >= entryCount_) return false;
  // A record is a fixed part followed by name, extra field and comment, so the step depends on
  // record_ still describing the current entry.
  currentPosition_ += kCentralRecordSize + static_cast<std::uint64_t>(record_.nameLength) +
                      record_.extraLength + record_.commentLength;
  ++current_;
  currentValid_ = ReadCentralRecord(currentPosition_, record_, nullptr, 0);
  return currentValid_;
}

// False when a damaged record keeps the walker from reaching the entry.
bool ZipReader::GoToEntry(int index) {
  const std::uint32_t target = index < 0 ? 0 : static_cast<std::uint32_t>(index);
  // Going from entry 7 to 5 restarts at 0 and takes five steps, while going from 5 to 7 takes two.
  // An index of -1 lands on the first entry.
  if (index < 0 || target < current_) GoToFirstEntry();
  while (current_ < target)
    if (!GoToNextEntry()) return false;
  return currentValid_;
}

// Accepts an entry only when its local header agrees with the central record and its method is
// stored or deflated, then works out where the data begins. The positions placed in `parts`
// include shift_.
bool ZipReader::CheckLocalHeader(const CentralRecord& c, LocalParts& parts) {
  unsigned char b[kLocalHeaderSize];
  const std::uint64_t at = static_cast<std::uint64_t>(c.localHeaderOffset) + shift_;
  if (!input_.ReadAt(at, b, sizeof b) || GetLe32(b) != kLocalHeaderSignature) return false;
  const std::uint16_t flags = GetLe16(b + 6);
  const std::uint16_t method = GetLe16(b + 8);
  if (method != c.method || (method != kMethodStored && method != kMethodDeflated)) return false;
  // With the data-descriptor flag the CRC and sizes come after the data and the local fields may
  // be zero, so they are compared only without it.
  if (!(flags & kFlagDataDescriptor) &&
      (GetLe32(b + 14) != c.crc32 || GetLe32(b + 18) != c.compressedSize || GetLe32(b + 22) != c.uncompressedSize))
    return false;
  const std::uint16_t nameLength = GetLe16(b + 26);
  if (nameLength != c.nameLength) return false;
  // The local extra field can differ in length from the central one, so the start of the data must
  // come from this value and not from the central record.
  parts.extraLength = GetLe16(b + 28);
  parts.extraPosition = at + kLocalHeaderSize + nameLength;
  parts.dataPosition = parts.extraPosition + parts.extraLength;
  return true;
}

// An index of -1 asks about the archive as a whole, and info->index then receives the entry count.
// `info` may be null and is written only on success.
ZipResult ZipReader::GetEntry(int index, ZipEntryInfo* info) {
  if (!open_) return ZipResult::NotReady;
  if (index < -1 || static_cast<std::int64_t>(index) >= entryCount_) return ZipResult::BadArgs;
  CloseMemoryEntry();
  ZipEntryInfo described;
  ZipResult result = Describe(index, described);
  if (result == ZipResult::Ok && info) *info = described;
  return result;
}

ZipResult ZipReader::Describe(int index, ZipEntryInfo& info) {
  // -1 also marks an empty cache, so it is ruled out before the comparison. A hit returns without
  // moving the walker.
  if (index != -1 && index == cachedIndex_) {
    info = cached_;
    return ZipResult::Ok;
  }
  info = ZipEntryInfo();
  if (index == -1) {
    info.index = static_cast<std::int32_t>(entryCount_);
    return ZipResult::Ok;
  }
  if (!GoToEntry(index)) return ZipResult::ReadFailed;
  std::string name;
  CentralRecord record;
  if (!ReadCentralRecord(currentPosition_, record, &name, kDescribeNameCapacity)) return ZipResult::ReadFailed;
  LocalParts parts;
  if (!CheckLocalHeader(record, parts)) return ZipResult::Corrupt;
  std::string extra(parts.extraLength, '\0');
  if (!input_.ReadAt(parts.extraPosition, extra.data(), extra.size())) return ZipResult::ReadFailed;
  info.index = index;
  info.name = DecodeName(name);
  info.attributes = AttributesFromExternal(record.externalAttributes);
  info.compressedSize = record.compressedSize;
  info.uncompressedSize = record.uncompressedSize;
  platform::FileTime local = 0;
  // The archive stores the time word before the date word, so the date is the upper half of the
  // little-endian value.
  DosDateTime dos{static_cast<std::uint16_t>(record.dosDateTime >> 16),
                  static_cast<std::uint16_t>(record.dosDateTime & 0xFFFF)};
  // DOS times are local times without a zone, hence the conversion. They serve as the fallback,
  // which ReadTimes then overwrites where the extra field has better values.
  if (DosDateTimeToFileTime(dos, local))
    info.accessTime = info.creationTime = info.modificationTime = platform::LocalToUtc(local);
  ReadTimes(extra, info);
  // Reached only when all the steps succeeded, so a failed entry is examined again at the next
  // request.
  cached_ = info;
  cachedIndex_ = index;
  return ZipResult::Ok;
}

// The first "UT" block of the local extra field, when there is one, gives the times.
void ZipReader::ReadTimes(const std::string& extra, ZipEntryInfo& info) const {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  const std::size_t length = extra.size();
  std::size_t at = 0;
  // A block needs its tag, its size and at least the flags byte, so more than 4 bytes must remain.
  // A skip that reaches the end returns at once, which keeps `at` below `length` and the unsigned
  // subtraction from wrapping.
  while (length - at > 4) {
    const std::uint16_t tag = GetLe16(p + at);
    const std::uint16_t dataSize = GetLe16(p + at + 2);
    if (tag != kExtendedTimestampTag) {
      at += 4 + static_cast<std::size_t>(dataSize);
      if (at >= length) return;
      continue;
    }
    const unsigned char flags = p[at + 4];
    std::size_t field = at + 5;
    // Bits 0, 1 and 2 announce the times in this order, and only announced times take up space.
    // With flags 5 the modification time is at at + 5 and the creation time at at + 9.
    platform::FileTime* targets[] = {&info.modificationTime, &info.accessTime, &info.creationTime};
    for (int bit = 0; bit < 3; ++bit) {
      if (!(flags & (1u << bit))) continue;
      // A time that is announced but absent, or negative, leaves the earlier value in place. A
      // 9-byte extra field with flags 3 supplies just the modification time.
      if (field + 4 <= length) {
        auto seconds = static_cast<std::int32_t>(GetLe32(p + field));
        if (seconds >= 0) *targets[bit] = platform::UnixSecondsToFileTime(seconds);
      }
      field += 4;
    }
    return;
  }
}

// Works from the central record alone, so it can answer for an entry that CheckLocalHeader would
// refuse.
ZipResult ZipReader::GetEntryFormat(int index, ZipEntryFormat* format) {
  if (!open_) return ZipResult::NotReady;
  if (index < 0 || static_cast<std::int64_t>(index) >= entryCount_ || !format) return ZipResult::BadArgs;
  CloseMemoryEntry();
  if (!GoToEntry(index)) return ZipResult::ReadFailed;
  format->method = record_.method;
  format->flags = record_.flags;
  format->crc32 = record_.crc32;
  return ZipResult::Ok;
}

// The search starts at the first entry, so of several equal names the lowest index wins. A name
// that is empty, too long or not convertible gives NotFound, the same as a plain miss.
ZipResult ZipReader::FindEntry(std::wstring_view name, bool ignoreCase, int* index, ZipEntryInfo* info) {
  if (!open_) return ZipResult::NotReady;
  std::string wanted;
  int found = -1;
  // The search moves the walker, so its state is kept for a miss, which also leaves a memory
  // extraction in progress undisturbed. After a hit the walker stays on the found entry.
  const std::uint64_t savedPosition = currentPosition_;
  const std::uint32_t savedNumber = current_;
  const bool savedValid = currentValid_;
  const CentralRecord savedRecord = record_;
  if (!name.empty() && name.size() < kLookupNameUnits && platform::WideToCp936(name, wanted) &&
      currentValid_) {
    // Folding comes after the conversion because stored names are compared as bytes in that
    // encoding.
    if (ignoreCase) wanted = platform::AsciiUpperText(wanted);
    GoToFirstEntry();
    while (currentValid_) {
      std::string stored;
      CentralRecord record;
      if (!ReadCentralRecord(currentPosition_, record, &stored, kDescribeNameCapacity)) break;
      stored.resize(strnlen(stored.data(), stored.size()));
      // A name longer than the buffer is never equal to a lookup name.
      if (record.nameLength <= kDescribeNameCapacity && (ignoreCase ? platform::AsciiUpperText(stored) : stored) == wanted) {
        found = static_cast<int>(current_);
        break;
      }
      if (!GoToNextEntry()) break;
    }
  }
  if (found < 0) {
    currentPosition_ = savedPosition;
    current_ = savedNumber;
    currentValid_ = savedValid;
    record_ = savedRecord;
    if (index) *index = -1;
    if (info) {
      *info = ZipEntryInfo();
      info->index = -1;
    }
    return ZipResult::NotFound;
  }
  CloseMemoryEntry();
  if (index) *index = found;
  return info ? GetEntry(found, info) : ZipResult::Ok;
}

// Works on record_, the entry under the walker, after dropping any stream still open. On failure
// entry_ stays empty, and reads then return kNoEntry.
bool ZipReader::OpenEntryData() {
  CloseEntryData();
  LocalParts parts;
  if (!CheckLocalHeader(record_, parts)) return false;
  auto stream = std::unique_ptr<EntryStream>(new (std::nothrow) EntryStream());
  if (!stream ||
      !stream->Start(record_.method, parts.dataPosition, record_.compressedSize, record_.uncompressedSize))
    return false;
  entry_ = std::move(stream);
  return true;
}

long long ZipReader::ReadEntryData(void* buffer, std::size_t length) {
  if (!entry_) return kNoEntry;
  return entry_->Read(input_, buffer, length);
}

void ZipReader::CloseEntryData() { entry_.reset(); }

// The index and the stream have to be cleared together. A leftover index would make
// ExtractToMemory try to continue a stream that is gone.
void ZipReader::CloseMemoryEntry() {
  if (memoryEntry_ == -1) return;
  CloseEntryData();
  memoryEntry_ = -1;
}

ZipResult ZipReader::ExtractEntry(int index, const void* target, std::uint32_t size, ZipSourceKind kind) {
  if (!open_) return ZipResult::NotReady;
  switch (kind) {
    case ZipSourceKind::FileName:
    case ZipSourceKind::Handle:
      return ExtractToFileOrHandle(index, target, kind);
    case ZipSourceKind::Memory:
      return ExtractToMemory(index, const_cast<void*>(target), size);
    default:
      return ZipResult::BadArgs;
  }
}

ZipResult ZipReader::ExtractToFileOrHandle(int index, const void* target, ZipSourceKind kind) {
  CloseMemoryEntry();
  if (index < -1 || static_cast<std::int64_t>(index) >= entryCount_ || !target) return ZipResult::BadArgs;
  // Describe may answer from the cache without moving the walker, while OpenEntryData reads
  // record_, so the walker has to be placed here.
  if (!GoToEntry(index)) return ZipResult::ReadFailed;
  const std::uint32_t external = index < 0 ? 0 : record_.externalAttributes;
  ZipEntryInfo info;
  // A failed description does not stop the extraction: default attributes and times are used, and
  // OpenEntryData decides whether the data can be read.
  if (Describe(index, info) != ZipResult::Ok) info = ZipEntryInfo();

  // A directory has no data to write. Its folder is named by the entry and not by `target`, and a
  // name that is passed over still gives Ok.
  if (info.attributes & kAttributeDirectory) {
    if (kind == ZipSourceKind::FileName && !IsUnsafeRelative(info.name)) EnsureFolder(info.name);
    return ZipResult::Ok;
  }

  platform::File out;
  if (kind == ZipSourceKind::FileName) {
    const std::wstring path = static_cast<const wchar_t*>(target);
    const std::size_t slash = path.find_last_of(L"/\\");
    if (slash != std::wstring::npos && slash > 0 && !IsUnsafeRelative(path.substr(0, slash)))
      EnsureFolder(path.substr(0, slash));
    out = platform::File::Open(path, platform::File::Mode::CreateTruncate);
    if (!out.IsOpen()) return ZipResult::NoFile;
    out.SetPermissions(PermissionsFor(info.attributes, external));
  } else {
    out = platform::DuplicateHandle(*static_cast<const platform::NativeHandle*>(target));
  }

  bool failed = !OpenEntryData();
  std::vector<unsigned char> buffer(kDataBufferSize);
  // A failed open skips the loop but still goes through the closing steps below.
  while (!failed) {
    long long n = ReadEntryData(buffer.data(), buffer.size());
    if (n < 0) failed = true;
    if (n <= 0) break;
    if (out.Write(buffer.data(), static_cast<std::size_t>(n)) != static_cast<std::size_t>(n)) failed = true;
  }
  // This follows the last write, because writing changes the modification time, and precedes
  // Close, because it needs the open file.
  if (!failed && out.IsSeekable()) platform::SetFileTimes(out, info.accessTime, info.modificationTime);
  if (!out.Close()) failed = true;
  CloseEntryData();
  return failed ? ZipResult::WriteFailed : ZipResult::Ok;
}

// The caller repeats the call with the same index until the result is no longer MoreData. An
// intact entry of 10000 bytes and a buffer of 4096 give MoreData three times, then Ok. A size of 0
// also ends the entry with Ok.
ZipResult ZipReader::ExtractToMemory(int index, void* target, std::uint32_t size) {
  if (index != memoryEntry_) {
    CloseMemoryEntry();
    if (index < -1 || static_cast<std::int64_t>(index) >= entryCount_) return ZipResult::BadArgs;
    CloseEntryData();
    // A failure is not reported at this point: entry_ stays empty, the read below returns kNoEntry
    // and the result is CodecFailed.
    if (GoToEntry(index)) OpenEntryData();
    memoryEntry_ = index;
  }
  // The stream stays open on this return, so the call can be repeated with a buffer.
  if (!target && size > 0) return ZipResult::BadArgs;
  long long n = ReadEntryData(target, size);
  if (n > 0) return ZipResult::MoreData;
  CloseMemoryEntry();
  return n == 0 ? ZipResult::Ok : ZipResult::CodecFailed;
}

// Parents come first: "a/b/c" creates a, then a/b, then a/b/c below root_. The outcome of
// CreateFolder is not used, so a folder that cannot be created does not stop the rest.
void ZipReader::EnsureFolder(const std::wstring& path) const {
  const std::size_t slash = path.find_last_of(L"/\\");
  if (slash != std::wstring::npos && slash > 0) EnsureFolder(path.substr(0, slash));
  platform::CreateFolder(root_ + path);
}

ZipResult ZipReader::Close() {
  CloseMemoryEntry();
  CloseEntryData();
  input_.Close();
  open_ = false;
  entryCount_ = 0;
  shift_ = 0;
  current_ = 0;
  currentValid_ = false;
  // Without this reset, asking for the same index in the next archive would return the entry
  // remembered from this one.
  cachedIndex_ = -1;
  return ZipResult::Ok;
}
