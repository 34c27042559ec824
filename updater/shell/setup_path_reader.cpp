#include "shell/setup_path_reader.h"

#include <new>

#include "platform/path_limit.h"

CSetupPathReader::CSetupPathReader()
    : key(platform::ConfigKey::Open(platform::ChooseConfigRoot(), kSetupKeyPath)) {}

bool CSetupPathReader::ReadSetupPath(std::wstring& out) {
  if (!key) return false;
  std::optional<std::wstring> value = key->ReadValue(L"setup_path");
  if (!value || value->size() > platform::kMaxPathLength) return false;
  out = *value;
  return true;
}

CSetupPathReader* GetSetupPathReader() {
  static CSetupPathReader* reader = nullptr;
  if (!reader) reader = new (std::nothrow) CSetupPathReader();
  return reader;
}
