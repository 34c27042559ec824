/*
 * Answers false for every path without looking at it.
 */
#include "platform/file_access.h"

namespace platform {

bool OpenToOthers(const std::wstring&) { return false; }

}  // namespace platform
