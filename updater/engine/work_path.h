// A record's file in the working folder: the package (".acm"), its download
// target (".acm.tmp"), a delta (".delta") or the unpacked file ("").
#pragma once

#include <string>

#include "engine/update_file_info.h"

inline std::wstring WorkPath(const std::wstring& workFolder, const UpdateFileInfo& record, const wchar_t* suffix) {
  return workFolder + L"/" + record.subFolder + record.fileName + suffix;
}
