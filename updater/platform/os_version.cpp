/*
 * Takes the major version from the kernel's release text; when uname fails it stays 0.
 */
#include "platform/os_version.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace platform {

OsVersion GetOsVersion() {
  OsVersion v;
  utsname name;
  // atoi stops at the first dot: "6.8.0" gives 6.
  if (uname(&name) == 0) v.majorVersion = std::atoi(name.release);
  return v;
}

}  // namespace platform
