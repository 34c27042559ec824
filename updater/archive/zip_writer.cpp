/*
 * Builds a ZIP archive entry by entry on a file, handle or memory target. Create opens the target,
 * AddEntry sends one entry through WriteLocalHeader, WriteData and FinishEntry and then keeps its
 * Record, and Close turns the kept records into the central directory and end record. written_ is
 * the length counted from where the target stood at Create; output_.start() is added wherever the
 * format wants an offset from the beginning of the file. Once pending_ holds a failure, no further
 * entry is accepted. Sizes and offsets are held below a 32-bit limit, since no ZIP64 records are
 * written.
 */
#include "archive/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "archive/dos_date_time.h"
#include "archive/executable_header.h"
#include "archive/little_endian.h"
#include "archive/zip_entry_info.h"
#include "archive/zip_format.h"
#include "platform/ascii_case.h"
#include "platform/file_metadata.h"
#include "platform/file_time.h"
#include "platform/handle.h"
#include "platform/path_limit.h"
#include "platform/text_convert.h"

using namespace zipformat;

namespace {

constexpr std::uint16_t kVersionMadeBy = 0x0B17;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint32_t kFolderAttributes = 0x41C00010;
constexpr std::uint32_t kWindowsAttributeMask = 0x37;
// OneEntryFits and WriteData must open deflate with the same settings, or the bound computed by
// the first would not hold for the stream written by the second.
constexpr int kDeflateLevel = 8;
constexpr int kMemoryLevel = 8;
// The local "UT" block: tag, size, flags and three times.
constexpr std::size_t kLocalExtraSize = 17;

// The dots belong to the suffixes because IsStoredSuffix compares from the last dot onward,
// ignoring ASCII case.
const char* const kStoredSuffixes[] = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};

// Seconds since 1970 of a local time, clamped to 1970..2037 with the time of day kept.
std::uint32_t UnixTimeOf(platform::FileTime local) {
  // Only the date is replaced, so 2040-03-04 13:06:07 becomes 2037-12-31 13:06:07. The upper bound
  // keeps the result within a signed 32-bit time, which ends in January 2038.
  platform::CalendarTime c = platform::FileTimeToCalendar(local);
  if (c.year < 1970) c.year = 1970, c.month = 1, c.day = 1;
  if (c.year > 2037) c.year = 2037, c.month = 12, c.day = 31;
  return static_cast<std::uint32_t>(platform::LocalCalendarToUnixSeconds(c));
}

}  // namespace

// The data being added: a file (opened here or duplicated from a caller's
// handle) or a memory block, with what the entry records about it.
class ZipWriter::Source {
 public:
  // Attaches the data and fills in the public fields that AddEntry copies into the Record. A
  // memory block is only pointed at, so it must stay valid until WriteData has read it. For a file
  // or handle, `size` counts only when it cannot seek, and 0 then means unknown.
  ZipResult Open(const void* source, std::uint32_t size, ZipSourceKind kind) {
    switch (kind) {
      case ZipSourceKind::FileName:
        file_ = platform::File::Open(static_cast<const wchar_t*>(source), platform::File::Mode::Read);
        if (!file_.IsOpen()) return ZipResult::NoFile;
        return DescribeHandle(size);
      case ZipSourceKind::Handle:
        file_ = platform::DuplicateHandle(*static_cast<const platform::NativeHandle*>(source));
        if (!file_.IsOpen()) return ZipResult::NoFile;
        return DescribeHandle(size);
      case ZipSourceKind::Memory:
        memory_ = static_cast<const unsigned char*>(source);
        memorySize_ = size;
        DescribeUnknown(kUnixRegularFile, size);
        return ZipResult::Ok;
      case ZipSourceKind::Folder:
        DescribeUnknown(kFolderAttributes, 0);
        return ZipResult::Ok;
    }
    return ZipResult::BadArgs;
  }

  // Bytes read, 0 at the end, negative on a failure.
  long long Read(void* buffer, std::size_t length) {
    if (file_.IsOpen()) return file_.Read(buffer, length);
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, memorySize_ - memoryAt_));
    if (n > 0) std::memcpy(buffer, memory_ + memoryAt_, n);
    memoryAt_ += n;
    return static_cast<long long>(n);
  }

  // -1 means the length is unknown until the data has been read; AddEntry then puts 0 as the
  // compressed size in the first local header.
  std::int64_t declaredSize = -1;
  std::uint32_t externalAttributes = 0;
  platform::FileTime accessTime = 0;  // all local
  platform::FileTime modificationTime = 0;
  platform::FileTime creationTime = 0;

 private:
  ZipResult DescribeHandle(std::uint32_t size) {
    platform::FileMetadata m;
    const bool described = platform::DescribeFile(file_, m);
    // A folder cannot be read as a file: it is not packed as an empty one.
    if (described && m.isDirectory) return ZipResult::NoFile;
    if (!file_.IsSeekable()) {
      DescribeUnknown(kUnixRegularFile, size == 0 ? std::int64_t{-1} : std::int64_t{size});
      return ZipResult::Ok;
    }
    if (!described) return ZipResult::NoFile;
    declaredSize = static_cast<std::int64_t>(m.size);
    const std::uint32_t windows = m.readOnly ? kAttributeReadOnly : 0;
    // A read-only file loses the owner-write bit and gains the Windows read-only attribute. The
    // execute bit comes either from the file's permission or from an executable header in its
    // contents.
    externalAttributes = (windows & kWindowsAttributeMask) | kUnixRegularFile | kUnixOwnerRead |
                         (m.readOnly ? 0 : kUnixOwnerWrite);
    if (m.ownerExecute || HasExecutableHeader(file_, m.size)) externalAttributes |= kUnixOwnerExecute;
    accessTime = platform::UtcToLocal(m.accessTime);
    modificationTime = platform::UtcToLocal(m.modificationTime);
    creationTime = platform::UtcToLocal(m.creationTime);
    // Data is read from the first byte, whatever position the caller's handle had.
    return file_.Seek(0) ? ZipResult::Ok : ZipResult::NoFile;
  }

  void DescribeUnknown(std::uint32_t attributes, std::int64_t size) {
    externalAttributes = attributes;
    declaredSize = size;
    accessTime = modificationTime = creationTime = platform::UtcToLocal(platform::CurrentUtcTime());
  }

  platform::File file_;
  const unsigned char* memory_ = nullptr;
  std::uint64_t memorySize_ = 0;
  std::uint64_t memoryAt_ = 0;
};

ZipWriter::ZipWriter() = default;

// Finishes an archive the caller did not close and drops the result. A memory target handed to
// Create must therefore outlive the writer.
ZipWriter::~ZipWriter() { Close(); }

bool ZipWriter::IsStoredSuffix(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view suffix = name.substr(dot);
  return std::any_of(std::begin(kStoredSuffixes), std::end(kStoredSuffixes),
                     [&](const char* s) { return platform::EqualIgnoringAsciiCase(suffix, s); });
}

// Adds up the longest form one entry can take and asks whether a central directory could start
// after it below kSizeLimit. For a stored "b.zip" the overhead is 30 + 5 + 17 = 52 bytes, so the
// data may have at most kSizeLimit - 53.
bool ZipWriter::OneEntryFits(std::uint64_t size, std::wstring_view name) {
  std::string stored;  // as long as the stored name: only "\\" becomes "/"
  // A name that cannot be converted does not count against the size: the answer is then true for a
  // size below the limit, and AddEntry refuses the name itself with BadArgs.
  if (size >= kSizeLimit || !platform::WideToCp936(name, stored)) return size < kSizeLimit;
  std::uint64_t data = size;
  if (!IsStoredSuffix(stored)) {
    z_stream z{};
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    const uLong bound = deflateBound(&z, static_cast<uLong>(size));
    deflateEnd(&z);
    if (bound < size) return false;  // past what uLong holds here
    data = bound;
  }
  // The central directory follows the data and must start below the limit.
  return kLocalHeaderSize + stored.size() + kLocalExtraSize + data < kSizeLimit;
}

ZipResult ZipWriter::Create(void* target, std::uint32_t size, ZipSourceKind kind) {
  // One writer makes one archive: Close resets created_, but centralWritten_ still bars a second
  // Create. A Create that failed leaves both flags unset and may be tried again.
  if (created_ || centralWritten_) return ZipResult::NotReady;
  ZipResult result;
  switch (kind) {
    case ZipSourceKind::FileName:
      if (!target) return ZipResult::BadArgs;
      result = output_.CreateFile(static_cast<const wchar_t*>(target));
      break;
    case ZipSourceKind::Handle:
      if (!target) return ZipResult::BadArgs;
      result = output_.UseHandle(*static_cast<const platform::NativeHandle*>(target));
      break;
    case ZipSourceKind::Memory:
      result = output_.UseMemory(target, size);
      break;
    default:
      return ZipResult::BadArgs;
  }
  created_ = result == ZipResult::Ok;
  return result;
}

// A short write gives false without touching pending_, which is set here only when the output is
// not open.
bool ZipWriter::WriteAll(const void* data, std::size_t length) {
  if (!output_.IsOpen()) {
    pending_ = ZipResult::NotReady;
    return false;
  }
  return output_.Write(data, length) == length;
}

ZipResult ZipWriter::AddEntry(std::wstring_view name, const void* source, std::uint32_t size, ZipSourceKind kind) {
  std::wstring slashed(name);
  std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
  std::string stored;
  if (!platform::WideToCp936(slashed, stored)) return ZipResult::BadArgs;
  if (pending_ != ZipResult::Ok) return ZipResult::EarlierFailure;
  if (centralWritten_) return ZipResult::CentralWritten;
  if (!created_) return ZipResult::NotReady;
  // The slash is added before the length check, so it counts towards the limit. The emptiness test
  // looks at `name` because a folder's `stored` is no longer empty by then.
  if (kind == ZipSourceKind::Folder && (stored.empty() || stored.back() != '/')) stored += '/';
  if (name.empty() || stored.size() > platform::kMaxPathLength) return ZipResult::BadArgs;
  const bool known = kind == ZipSourceKind::FileName || kind == ZipSourceKind::Handle ||
                     kind == ZipSourceKind::Memory || kind == ZipSourceKind::Folder;
  if (!known || (kind == ZipSourceKind::Memory && (!source || size == 0)) ||
      ((kind == ZipSourceKind::FileName || kind == ZipSourceKind::Handle) && !source))
    return ZipResult::BadArgs;

  Source input;
  ZipResult opened = input.Open(source, size, kind);
  if (opened != ZipResult::Ok) return opened;
  // Refused before a byte is written: the archive stays as it was.
  if (static_cast<std::uint64_t>(std::max<std::int64_t>(input.declaredSize, 0)) >= kSizeLimit ||
      output_.start() + written_ >= kSizeLimit || records_.size() + 1 >= kEntryLimit)
    return ZipResult::TooLarge;

  Record r;
  r.versionMadeBy = kVersionMadeBy;
  r.versionNeeded = kVersionNeeded;
  // Checksum and sizes are not final yet, so the header first announces a data descriptor.
  // FinishEntry takes the flag away again when it can rewrite the header.
  r.flags = r.localFlags = kFlagDataDescriptor;
  r.method = (kind == ZipSourceKind::Folder || IsStoredSuffix(stored)) ? kMethodStored : kMethodDeflated;
  const DosDateTime dos = FileTimeToDosDateTime(input.modificationTime);
  r.dosTime = dos.time;
  r.dosDate = dos.date;
  const bool sizeKnown = input.declaredSize >= 0;
  // A stored entry of known length can state its compressed size at once, which matters on a
  // target that cannot seek; a deflated length is known only after WriteData.
  r.compressedSize = r.method == kMethodStored && sizeKnown ? static_cast<std::uint32_t>(input.declaredSize) : 0;
  r.uncompressedSize = static_cast<std::uint32_t>(input.declaredSize);
  r.externalAttributes = input.externalAttributes;
  r.localHeaderOffset = static_cast<std::uint32_t>(output_.start() + written_);
  r.name = stored;

  const std::uint32_t modified = UnixTimeOf(input.modificationTime);
  std::string localExtra(kLocalExtraSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(localExtra.data());
  PutLe16(p, kExtendedTimestampTag);
  // 13 is the flags byte plus three 4-byte times, and 0x07 marks all three as present.
  PutLe16(p + 2, 13);
  p[4] = 0x07;
  PutLe32(p + 5, modified);
  PutLe32(p + 9, UnixTimeOf(input.accessTime));
  PutLe32(p + 13, UnixTimeOf(input.creationTime));
  // The central copy keeps the first 9 bytes, up to the modification time, so its size field
  // shrinks to 5: the flags byte and one time. The flags stay 0x07, telling what the local block
  // holds.
  r.centralExtra = localExtra.substr(0, 9);
  PutLe16(reinterpret_cast<unsigned char*>(r.centralExtra.data()) + 2, 5);

  const std::uint32_t localCompressed = r.compressedSize;
  if (!WriteLocalHeader(r, &localExtra)) return pending_ != ZipResult::Ok ? pending_ : ZipResult::WriteFailed;
  written_ += kLocalHeaderSize + r.name.size() + localExtra.size();

  ZipResult data = kind == ZipSourceKind::Folder ? ZipResult::Ok : WriteData(input, r);
  // WriteData sets compressedSize to what was really put out, even after a short write, so
  // written_ keeps matching the output position.
  written_ += r.compressedSize;
  if (pending_ != ZipResult::Ok) return pending_;
  if (data == ZipResult::TooLarge) {
    pending_ = data;  // the data written cannot be described: no central directory follows
    return data;
  }
  if (data != ZipResult::Ok) return ZipResult::WriteFailed;

  // Without seeking, a wrong compressed size in a stored entry's header cannot be replaced. The
  // entry gets no Record, so the central directory does not list it, while written_ still counts
  // its bytes.
  if (!output_.seekable() && r.method == kMethodStored && r.compressedSize != localCompressed)
    return ZipResult::CannotRewrite;
  ZipResult finished = FinishEntry(r);
  if (finished != ZipResult::Ok) return finished;
  records_.push_back(std::move(r));
  return ZipResult::Ok;
}

// The run of fields from "version needed" to "extra length", laid out alike
// in the local header and the central record.
unsigned char* ZipWriter::PutSharedHeaderFields(unsigned char* p, const Record& r, std::uint16_t flags,
                                                std::size_t extraLength) {
  p = PutLe16(p, r.versionNeeded);
  p = PutLe16(p, flags);
  p = PutLe16(p, r.method);
  p = PutLe16(p, r.dosTime);
  p = PutLe16(p, r.dosDate);
  p = PutLe32(p, r.crc32);
  p = PutLe32(p, r.compressedSize);
  p = PutLe32(p, r.uncompressedSize);
  p = PutLe16(p, static_cast<std::uint16_t>(r.name.size()));
  return PutLe16(p, static_cast<std::uint16_t>(extraLength));
}

bool ZipWriter::WriteLocalHeader(const Record& r, const std::string* localExtra) {
  unsigned char b[kLocalHeaderSize];
  unsigned char* p = PutLe32(b, kLocalHeaderSignature);
  // A rewrite replaces the fixed part whole, so the extra length must be given again and match the
  // 17-byte block already behind it.
  PutSharedHeaderFields(p, r, r.localFlags, localExtra ? localExtra->size() : kLocalExtraSize);
  if (!WriteAll(b, sizeof b)) return false;
  if (!localExtra) return true;  // a rewrite keeps the name and extra block in place
  return WriteAll(r.name.data(), r.name.size()) && WriteAll(localExtra->data(), localExtra->size());
}

// Copies or compresses the source into the output, then replaces the declared sizes in the Record
// with the bytes counted on the way. The checksum covers the data before compression.
ZipResult ZipWriter::WriteData(Source& source, Record& r) {
  std::vector<unsigned char> input(kDataBufferSize);
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesOut = 0;
  // What follows the data (the next header or the central directory) must
  // start below the limit, and so must the sizes.
  const std::uint64_t dataStart = output_.start() + written_;
  // The comparison is strict. With 52 bytes of header and 10 of data, a start at kSizeLimit - 62
  // would put the next header exactly on the limit and fails, while kSizeLimit - 63 passes.
  auto fits = [&](std::uint64_t more) { return dataStart + bytesOut + more < kSizeLimit; };
  ZipResult result = ZipResult::Ok;
  if (r.method == kMethodStored) {
    for (;;) {
      long long n = source.Read(input.data(), input.size());
      if (n <= 0) break;
      crc = crc32(crc, input.data(), static_cast<uInt>(n));
      bytesRead += static_cast<std::uint64_t>(n);
      if (!fits(static_cast<std::uint64_t>(n))) {
        result = ZipResult::TooLarge;
        break;
      }
      std::size_t put = output_.IsOpen() ? output_.Write(input.data(), static_cast<std::size_t>(n)) : 0;
      bytesOut += put;
      if (put != static_cast<std::size_t>(n)) {
        result = ZipResult::SizeMismatch;
        break;
      }
    }
  } else {
    z_stream z{};
    // Negative window bits select raw deflate, without the zlib header and trailer, as ZIP entries
    // need.
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
      return ZipResult::CodecFailed;
    std::vector<unsigned char> output(kDataBufferSize);
    bool finished = false;
    while (!finished && result == ZipResult::Ok) {
      long long n = source.Read(input.data(), input.size());
      int flush = Z_NO_FLUSH;
      if (n > 0) {
        crc = crc32(crc, input.data(), static_cast<uInt>(n));
        bytesRead += static_cast<std::uint64_t>(n);
        if (bytesRead >= kSizeLimit) {
          result = ZipResult::TooLarge;
          break;
        }
      } else {
        // Z_FINISH is repeated until deflate reports the end of the stream. An empty source comes
        // here at once and still yields a short stream.
        flush = Z_FINISH;
        n = 0;
      }
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(n);
      // A full output buffer means deflate may hold more, so it is called again until some room is
      // left. A break here leaves only the inner loop; the changed result then ends the outer one,
      // and deflateEnd is still reached.
      do {
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        int status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR) {
          result = ZipResult::CodecFailed;
          break;
        }
        if (status == Z_STREAM_END) finished = true;
        const std::size_t have = output.size() - z.avail_out;
        if (!fits(have)) {
          result = ZipResult::TooLarge;
          break;
        }
        // A short write of compressed data fails the entry like one of stored data.
        std::size_t put = have == 0 ? 0 : (output_.IsOpen() ? output_.Write(output.data(), have) : 0);
        bytesOut += put;
        if (put != have) {
          result = ZipResult::WriteFailed;
          break;
        }
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
  }
  r.crc32 = static_cast<std::uint32_t>(crc);
  r.compressedSize = static_cast<std::uint32_t>(bytesOut);
  r.uncompressedSize = static_cast<std::uint32_t>(bytesRead);
  return result;
}

ZipResult ZipWriter::FinishEntry(Record& r) {
  if (output_.seekable()) {
    // The descriptor flag is dropped because the rewritten header holds the real values. Both
    // copies change, so that the central record agrees with the local header.
    r.flags = r.localFlags = r.method == kMethodDeflated ? kFlagMaximumCompression : 0;
    ZipResult sought = output_.Seek(r.localHeaderOffset - output_.start());
    if (sought != ZipResult::Ok) {
      pending_ = sought;
      return ZipResult::SeekFailed;
    }
    if (!WriteLocalHeader(r, nullptr)) return ZipResult::WriteFailed;
    // Back to the end of the archive, or the next entry would overwrite this one.
    sought = output_.Seek(written_);
    if (sought != ZipResult::Ok) {
      pending_ = sought;
      return ZipResult::SeekFailed;
    }
    return ZipResult::Ok;
  }
  unsigned char d[kDataDescriptorSize];
  unsigned char* p = PutLe32(d, kDataDescriptorSignature);
  p = PutLe32(p, r.crc32);
  p = PutLe32(p, r.compressedSize);
  PutLe32(p, r.uncompressedSize);
  if (!WriteAll(d, sizeof d)) return ZipResult::WriteFailed;
  // The descriptor is part of the archive's length; left out, the next entry's recorded offset
  // would be too small.
  written_ += sizeof d;
  r.flags = r.localFlags;
  return ZipResult::Ok;
}

bool ZipWriter::WriteCentralRecord(const Record& r) {
  unsigned char b[kCentralRecordSize];
  unsigned char* p = PutLe32(b, kCentralRecordSignature);
  p = PutLe16(p, r.versionMadeBy);
  p = PutSharedHeaderFields(p, r, r.flags, r.centralExtra.size());
  p = PutLe16(p, 0);  // comment length
  p = PutLe16(p, 0);  // disk number start
  p = PutLe16(p, 0);  // internal attributes
  p = PutLe32(p, r.externalAttributes);
  PutLe32(p, r.localHeaderOffset);
  return WriteAll(b, sizeof b) && WriteAll(r.name.data(), r.name.size()) &&
         WriteAll(r.centralExtra.data(), r.centralExtra.size());
}

// Needs written_ already moved past the central records, as Close does, since the directory's size
// is taken as written_ - centralStart.
bool ZipWriter::WriteEndRecord(std::uint64_t centralStart, std::uint32_t entries) {
  unsigned char b[kEndRecordSize];
  unsigned char* p = PutLe32(b, kEndRecordSignature);
  p = PutLe16(p, 0);
  p = PutLe16(p, 0);
  p = PutLe16(p, static_cast<std::uint16_t>(entries));
  p = PutLe16(p, static_cast<std::uint16_t>(entries));
  p = PutLe32(p, static_cast<std::uint32_t>(written_ - centralStart));
  p = PutLe32(p, static_cast<std::uint32_t>(output_.start() + centralStart));
  PutLe16(p, 0);
  return WriteAll(b, sizeof b);
}

ZipResult ZipWriter::Close() {
  if (centralWritten_) return ZipResult::Ok;
  if (!created_) return ZipResult::NotReady;
  const std::uint64_t centralStart = written_;
  // The total is computed before the first record goes out, so a directory that is too large
  // leaves no partial records behind.
  std::uint64_t centralSize = 0;
  for (const Record& r : records_) centralSize += kCentralRecordSize + r.name.size() + r.centralExtra.size();
  // A directory whose place or size the 32-bit fields cannot hold is not
  // written at all: the archive is refused whole rather than cut.
  const bool fits = pending_ != ZipResult::TooLarge && output_.start() + centralStart < kSizeLimit &&
                    centralSize < kSizeLimit;
  bool ok = fits;
  for (const Record& r : records_) {
    if (!ok) break;
    ok = WriteCentralRecord(r);
    if (ok) written_ += kCentralRecordSize + r.name.size() + r.centralExtra.size();
  }
  // The end record is checked too: without it the archive cannot be read.
  if (ok) ok = WriteEndRecord(centralStart, static_cast<std::uint32_t>(records_.size()));
  if (ok) written_ += kEndRecordSize;
  // Set whatever the outcome, so the destructor or a second Close writes nothing more; the first
  // Close is the one that reports a failure.
  centralWritten_ = true;
  records_.clear();
  if (!output_.Close()) ok = false;
  created_ = false;
  if (!fits) return ZipResult::TooLarge;
  return ok ? ZipResult::Ok : ZipResult::WriteFailed;
}
