// The service's own program and the client program are installed beside
// their targets, under their name with ".tmp".
#pragma once

#include <string>
#include <string_view>

#include "platform/ascii_case.h"
#include "platform/file_name_case.h"

inline constexpr std::wstring_view kProgramsInstalledAside[] = {L"LMUpdate.exe", L"lumora.exe"};

// By this system's comparison of names: another letter case names the
// running program too on Windows.
inline bool IsInstalledAside(const std::wstring& name) {
  for (std::wstring_view program : kProgramsInstalledAside)
    if (platform::SameFileName(name, program)) return true;
  return false;
}

// On some client: the comparison of Windows, which ignores letter case.
inline bool MayBeInstalledAside(const std::wstring& name) {
  for (std::wstring_view program : kProgramsInstalledAside)
    if (platform::EqualIgnoringAsciiCase(name, program)) return true;
  return false;
}
