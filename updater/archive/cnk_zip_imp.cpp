#include "archive/cnk_zip_imp.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip_handle.h"
#include "archive/zip_writer.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_limit.h"
#include "platform/path_parts.h"
#include "platform/temporary_path.h"

namespace {

constexpr std::size_t kReadBackPiece = 65536;

// The written target can be opened and read to its end.
bool ReadBack(const std::wstring& path) {
  platform::File file = platform::File::Open(path, platform::File::Mode::Read);
  if (!file.IsOpen()) return false;
  const std::int64_t size = file.Size();
  if (size < 0) return false;
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(kReadBackPiece);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::int64_t left = size;
  while (left > 0) {
    const long long n = file.Read(buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) break;
    left -= n;
  }
  return true;
}

// The one entry of the package at `source` into `target`, written beside it
// and renamed only when complete (and, when `durable`, on the disk), so the
// target's name never holds a partly written file.
bool ExtractPackage(const void* source, ZipSourceKind kind, const std::wstring& target, bool durable) {
  if (target.size() > platform::kMaxPathLength) return false;
  zip::Handle archive = zip::Open(source, 0, kind);
  if (!archive) return false;
  ZipEntryInfo whole;
  if (zip::GetEntry(archive, -1, &whole) != ZipResult::Ok || whole.index != 1) {
    zip::Close(archive);
    return false;
  }
  const std::wstring base = platform::NameOf(target);
  int index = -1;
  ZipEntryInfo info;
  const bool found = zip::FindEntry(archive, base, true, &index, &info) == ZipResult::Ok;
  const bool namesAgree = found && info.name == base;
  platform::DeleteFile(target);
  const std::wstring partial = platform::TemporaryPathFor(target);
  bool extracted = zip::ExtractEntry(archive, index, partial.c_str(), 0, ZipSourceKind::FileName) == ZipResult::Ok;
  extracted = extracted && (!durable || platform::SyncFile(partial)) && platform::RenameFile(partial, target);
  if (!extracted) platform::DeleteFile(partial);
  const bool readable = platform::IsReadable(target);
  const bool readBack = ReadBack(target);
  zip::Close(archive);
  return found && namesAgree && extracted && readable && readBack;
}

}  // namespace

std::int32_t CNKZipImp::Extract(const wchar_t* archivePath, const wchar_t* targetPath) {
  if (!archivePath || !targetPath) return 0;
  return ExtractPackage(archivePath, ZipSourceKind::FileName, targetPath, true) ? 1 : 0;
}

bool UnpackOpenPackage(platform::NativeHandle package, const std::wstring& targetPath) {
  return ExtractPackage(&package, ZipSourceKind::Handle, targetPath, false);
}

std::int32_t CNKZipImp::Compress(const wchar_t* archivePath, const wchar_t* sourcePath) {
  if (!archivePath || !sourcePath || !*archivePath || !*sourcePath) return 0;
  return PackFile(archivePath, sourcePath) == ZipResult::Ok ? 1 : 0;
}

ZipResult PackFile(const std::wstring& archivePath, const std::wstring& sourcePath) {
  if (!platform::IsReadable(sourcePath) || platform::IsDirectory(sourcePath)) return ZipResult::NoFile;
  const std::wstring name = platform::NameOf(sourcePath);
  // Known too large before anything is written: an existing archive stays.
  const std::optional<std::uint64_t> size = platform::FileSize(sourcePath);
  if (size && !ZipWriter::OneEntryFits(*size, name)) return ZipResult::TooLarge;
  ZipResult result = ZipResult::Ok;
  zip::Handle archive = zip::Create(const_cast<wchar_t*>(archivePath.c_str()), 0, ZipSourceKind::FileName, &result);
  // NoFile is kept for the source: an archive that cannot be created is a failed write.
  if (!archive) return result == ZipResult::NoFile ? ZipResult::WriteFailed : result;
  result = zip::AddEntry(archive, name, sourcePath.c_str(), 0, ZipSourceKind::FileName);
  // An archive whose central directory was not written cannot be read: that fails too.
  const ZipResult closed = zip::Close(archive);
  if (result == ZipResult::Ok) result = closed;
  if (result != ZipResult::Ok) platform::DeleteFile(archivePath);
  return result;
}

CCNKZip* CreateZipObject() { return new (std::nothrow) CNKZipImp(); }

void ReleaseZipObject(CCNKZip* object) { delete object; }
