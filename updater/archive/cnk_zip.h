// The package interface: unpacks a one-entry `.acm` package to a file, or
// makes one from a file.
#pragma once

#include <cstdint>
#include <string>

#include "archive/zip_result.h"
#include "platform/native_handle.h"

class CCNKZip {
 public:
  // 1 when the target was written from the package and passed every check, else 0.
  virtual std::int32_t Extract(const wchar_t* archivePath, const wchar_t* targetPath) = 0;
  // 1 when a new archive at `archivePath` received the source as its entry, else 0.
  virtual std::int32_t Compress(const wchar_t* archivePath, const wchar_t* sourcePath) = 0;
  virtual ~CCNKZip() = default;
};

// Null when memory is exhausted.
CCNKZip* CreateZipObject();
// Null is allowed.
void ReleaseZipObject(CCNKZip* object);

// What `Extract` does, from a package already open: its bytes are read
// through a duplicate of `package` (from its present position), never opened again by
// name. The target is not flushed to the disk: it is a working file that is
// checked again before any use.
bool UnpackOpenPackage(platform::NativeHandle package, const std::wstring& targetPath);

// What `Compress` does, telling why it failed: NoFile when the source is not a
// readable file, TooLarge when its package would need ZIP64, WriteFailed when
// the archive cannot be written. A failure leaves no archive at `archivePath`.
ZipResult PackFile(const std::wstring& archivePath, const std::wstring& sourcePath);
