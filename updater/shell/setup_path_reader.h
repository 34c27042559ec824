// Where the client is installed, as its installer recorded it.
#pragma once

#include <memory>
#include <string>

#include "platform/config_key.h"

class CSetupPathReader {
 public:
  CSetupPathReader();
  virtual ~CSetupPathReader() = default;

  // Replaces `out` with the value setup_path; false, and `out` untouched, when
  // the key is not open or the value is missing or 260 characters or longer.
  bool ReadSetupPath(std::wstring& out);

 private:
  std::unique_ptr<platform::ConfigKey> key;
};

// The process's one reader, made on first use and kept until the process ends.
CSetupPathReader* GetSetupPathReader();

inline constexpr wchar_t kSetupKeyPath[] = L"SOFTWARE\\QUILLON\\WORKDESK";
