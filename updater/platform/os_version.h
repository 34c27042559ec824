// What the platform says of itself: the version record that decides whether
// programs are started with elevation.
#pragma once

namespace platform {

inline constexpr int VER_NT_WORKSTATION = 1;
inline constexpr int VER_NT_SERVER = 3;

struct OsVersion {
  int majorVersion = 0;
  int productType = VER_NT_WORKSTATION;
};

// Here: the kernel's major version, and a workstation.
OsVersion GetOsVersion();

}  // namespace platform
