#include "shell/setup_path_reader.h"

#include <new>

namespace {
constexpr std::size_t kMaxPath = 260;
}

CSetupPathReader::CSetupPathReader()
    : key(platform::ConfigKey::Open(platform::ChooseConfigRoot(), kSetupKeyPath)) {}

bool CSetupPathReader::ReadSetupPath(std::wstring& out) {
  if (!key) return false;
  std::optional<std::wstring> value = key->ReadValue(L"setup_path");
  if (!value || value->size() >= kMaxPath) return false;
  out = *value;
  return true;
}

CSetupPathReader* GetSetupPathReader() {
  static CSetupPathReader* reader = nullptr;
  if (!reader) reader = new (std::nothrow) CSetupPathReader();
  return reader;
}
