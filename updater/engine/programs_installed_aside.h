// The service's own program and the client program are installed beside
// their targets, under their name with ".tmp".
#pragma once

#include <string>

inline bool IsInstalledAside(const std::wstring& name) {
  return name == L"LMUpdate.exe" || name == L"lumora.exe";
}
