// Where the client is installed, as its installer recorded it.
#pragma once

#include <memory>
#include <string>

#include "platform/config_key.h"

class CSetupPathReader {
 public:
  // The key below the root that ChooseConfigRoot gives, or below `root`.
  CSetupPathReader();
  explicit CSetupPathReader(platform::ConfigRoot root);
  virtual ~CSetupPathReader() = default;

  // Replaces `out` with the value setup_path; false, and `out` untouched, when
  // the key is not open or the value is missing, empty or 260 characters or
  // longer (FailureCause then says which).
  bool ReadSetupPath(std::wstring& out);
  // Why the last ReadSetupPath failed, for the log.
  const std::wstring& FailureCause() const { return cause; }

 private:
  // The machine-wide key's value, read without write access; empty when none.
  std::wstring MachineValue() const;

  const platform::ConfigRoot root;
  std::unique_ptr<platform::ConfigKey> key;
  std::wstring cause;
};

// The process's one reader, made on first use and kept until the process ends.
CSetupPathReader* GetSetupPathReader();

inline constexpr wchar_t kSetupKeyPath[] = L"SOFTWARE\\QUILLON\\WORKDESK";
