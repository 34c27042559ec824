/*
 * Compares names exactly, so a difference in letter case separates them.
 */
#include "platform/file_name_case.h"

namespace platform {

bool SameFileName(std::wstring_view a, std::wstring_view b) { return a == b; }

}  // namespace platform
