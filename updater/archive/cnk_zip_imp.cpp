#include "archive/cnk_zip_imp.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "archive/zip_handle.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/temporary_path.h"

namespace {

// Paths of the interface fit a buffer of 260 units with its terminator.
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kReadBackPiece = 65536;

std::wstring BaseName(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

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

}  // namespace

std::int32_t CNKZipImp::Extract(const wchar_t* archivePath, const wchar_t* targetPath) {
  if (!archivePath || !targetPath) return 0;
  const std::wstring target = targetPath;
  if (target.size() >= kMaxPath) return 0;
  zip::Handle archive = zip::Open(archivePath, 0, ZipSourceKind::FileName);
  if (!archive) return 0;
  ZipEntryInfo whole;
  if (zip::GetEntry(archive, -1, &whole) != ZipResult::Ok || whole.index != 1) {
    zip::Close(archive);
    return 0;
  }
  const std::wstring base = BaseName(target);
  int index = -1;
  ZipEntryInfo info;
  const bool found = zip::FindEntry(archive, base, true, &index, &info) == ZipResult::Ok;
  const bool namesAgree = found && info.name == base;
  platform::DeleteFile(target);
  // Written beside the target and renamed only when complete and on the disk,
  // so the target's name never holds a partly written file, not even after a
  // power cut.
  const std::wstring partial = platform::TemporaryPathFor(target);
  bool extracted = zip::ExtractEntry(archive, index, partial.c_str(), 0, ZipSourceKind::FileName) == ZipResult::Ok;
  extracted = extracted && platform::SyncFile(partial) && platform::RenameFile(partial, target);
  if (!extracted) platform::DeleteFile(partial);
  const bool readable = platform::IsReadable(target);
  const bool readBack = ReadBack(target);
  zip::Close(archive);
  return found && namesAgree && extracted && readable && readBack ? 1 : 0;
}

std::int32_t CNKZipImp::Compress(const wchar_t* archivePath, const wchar_t* sourcePath) {
  if (!archivePath || !sourcePath || !*archivePath || !*sourcePath) return 0;
  const std::wstring source = sourcePath;
  if (!platform::IsReadable(source)) return 0;
  zip::Handle archive = zip::Create(const_cast<wchar_t*>(archivePath), 0, ZipSourceKind::FileName);
  if (!archive) return 0;
  const ZipResult added = zip::AddEntry(archive, BaseName(source), sourcePath, 0, ZipSourceKind::FileName);
  // An archive whose central directory was not written cannot be read: that fails too.
  const ZipResult closed = zip::Close(archive);
  return added == ZipResult::Ok && closed == ZipResult::Ok ? 1 : 0;
}

CCNKZip* CreateZipObject() { return new (std::nothrow) CNKZipImp(); }

void ReleaseZipObject(CCNKZip* object) { delete object; }
