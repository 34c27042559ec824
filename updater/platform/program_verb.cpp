/*
 * Picks "runas" for a program on non-server Windows of major version 6 or later, otherwise "open".
 */
#include "platform/program_start.h"

namespace platform {

std::wstring ChooseVerb(const OsVersion& version, bool isProgram) {
  bool elevate = isProgram && version.majorVersion >= 6 && version.productType != VER_NT_SERVER;
  return elevate ? L"runas" : L"open";
}

}  // namespace platform
