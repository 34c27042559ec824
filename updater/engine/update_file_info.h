// One manifest task whose file needs an update.
#pragma once

#include <cstdint>
#include <string>

struct UpdateFileInfo {
  std::wstring url;        // package address, for the log only
  std::wstring localPath;  // installed path (".tmp" appended for the two special programs)
  std::wstring command;    // parameters of a run or register action
  std::wstring fileName;
  std::wstring subFolder;  // below the installation folder, ends with a separator
  std::int32_t length = 0;
  std::uint32_t crc = 0;
  std::wstring crcText;  // as the manifest wrote it
  std::int32_t zipSize = 0;
  bool isRegister = false;
  bool isRun = false;
  bool inSystemFolder = false;
  UpdateFileInfo* next = nullptr;
};
