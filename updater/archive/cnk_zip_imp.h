// The one implementation of the package interface; holds no state between calls.
#pragma once

#include "archive/cnk_zip.h"

class CNKZipImp : public CCNKZip {
 public:
  std::int32_t Extract(const wchar_t* archivePath, const wchar_t* targetPath) override;
  std::int32_t Compress(const wchar_t* archivePath, const wchar_t* sourcePath) override;
  ~CNKZipImp() override = default;
};
