/*
 * Puts one handle type in front of ZipReader and ZipWriter. Open and Create build an Archive
 * around one of the two and pass ownership to the caller as a raw pointer. The entry calls pick
 * out the reader or writer, or the reason why there is none, and forward to it. Close takes
 * ownership back, so a handle must be closed once and not used afterwards.
 */
#include "archive/zip_handle.h"

#include <memory>
#include <new>

#include "archive/zip_writer.h"

namespace zip {

// Behind a handle given out by Open or Create exactly one of the two is set; Close relies on this
// when it turns to the writer for want of a reader.
class Archive {
 public:
  std::unique_ptr<ZipReader> reader;
  std::unique_ptr<ZipWriter> writer;
};

namespace {

// Null when the handle holds a reader (or nothing): `result` then says why.
ZipReader* ReaderOf(Handle archive, ZipResult& result) {
  if (!archive) return result = ZipResult::BadArgs, nullptr;
  if (!archive->reader) return result = ZipResult::WrongKind, nullptr;
  return archive->reader.get();
}

ZipWriter* WriterOf(Handle archive, ZipResult& result) {
  if (!archive) return result = ZipResult::BadArgs, nullptr;
  if (!archive->writer) return result = ZipResult::WrongKind, nullptr;
  return archive->writer.get();
}

// Lets Open and Create set the optional result and return the handle in one statement.
Handle Report(Handle archive, ZipResult value, ZipResult* result) {
  if (result) *result = value;
  return archive;
}

}  // namespace

Handle Open(const void* source, std::uint32_t size, ZipSourceKind kind, ZipResult* result) {
  auto archive = std::unique_ptr<Archive>(new (std::nothrow) Archive());
  if (archive) archive->reader.reset(new (std::nothrow) ZipReader());
  if (!archive || !archive->reader) return Report(nullptr, ZipResult::NoAlloc, result);
  ZipResult opened = archive->reader->Open(source, size, kind);
  // Released only on success; otherwise the unique_ptr frees the archive as the function returns.
  return Report(opened == ZipResult::Ok ? archive.release() : nullptr, opened, result);
}

Handle Create(void* target, std::uint32_t size, ZipSourceKind kind, ZipResult* result) {
  auto archive = std::unique_ptr<Archive>(new (std::nothrow) Archive());
  if (archive) archive->writer.reset(new (std::nothrow) ZipWriter());
  if (!archive || !archive->writer) return Report(nullptr, ZipResult::NoAlloc, result);
  ZipResult created = archive->writer->Create(target, size, kind);
  return Report(created == ZipResult::Ok ? archive.release() : nullptr, created, result);
}

ZipResult GetEntry(Handle archive, int index, ZipEntryInfo* info) {
  // Left unset, because ReaderOf fills it whenever it returns null, the one case in which it is
  // read.
  ZipResult result;
  ZipReader* reader = ReaderOf(archive, result);
  return reader ? reader->GetEntry(index, info) : result;
}

ZipResult GetEntryFormat(Handle archive, int index, ZipEntryFormat* format) {
  ZipResult result;
  ZipReader* reader = ReaderOf(archive, result);
  return reader ? reader->GetEntryFormat(index, format) : result;
}

ZipResult FindEntry(Handle archive, std::wstring_view name, bool ignoreCase, int* index, ZipEntryInfo* info) {
  ZipResult result;
  ZipReader* reader = ReaderOf(archive, result);
  return reader ? reader->FindEntry(name, ignoreCase, index, info) : result;
}

ZipResult ExtractEntry(Handle archive, int index, const void* target, std::uint32_t size, ZipSourceKind kind) {
  ZipResult result;
  ZipReader* reader = ReaderOf(archive, result);
  return reader ? reader->ExtractEntry(index, target, size, kind) : result;
}

ZipResult AddEntry(Handle archive, std::wstring_view name, const void* source, std::uint32_t size,
                   ZipSourceKind kind) {
  ZipResult result;
  ZipWriter* writer = WriterOf(archive, result);
  return writer ? writer->AddEntry(name, source, size, kind) : result;
}

ZipResult Close(Handle archive) {
  if (!archive) return ZipResult::BadArgs;
  // Taking ownership first means the object is freed even when closing the reader or writer
  // reports a failure.
  std::unique_ptr<Archive> owned(archive);
  return owned->reader ? owned->reader->Close() : owned->writer->Close();
}

}  // namespace zip
