/*
 * Reports the major version and product type from GetVersionExW, whose answer depends on the
 * program's manifest from Windows 8.1 on.
 */
#include "platform/os_version.h"

#include <windows.h>

namespace platform {

OsVersion GetOsVersion() {
  OsVersion v;
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
    v.majorVersion = static_cast<int>(info.dwMajorVersion);
    v.productType = info.wProductType;
  }
  return v;
}

}  // namespace platform
