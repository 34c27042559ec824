#include "platform/file_name_case.h"

#include <windows.h>

namespace platform {

// The file systems' own case folding, not the locale's.
bool SameFileName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace platform
