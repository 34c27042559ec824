// One file of the build folder on its way into the release.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/sha256.h"

struct ReleaseFile {
  std::wstring relative;  // below the build folder, names separated by "/"
  std::wstring name;      // the last name of `relative`
  std::uint64_t size = 0;
  std::wstring action;    // the manifest's action text; empty for none
  std::uint32_t crc = 0;
  std::uint64_t zipSize = 0;
  bool packed = false;    // a package was written in this run
  crypto::Sha256Digest packageSha256{};  // of a package written in this run, when signing
  crypto::Sha256Digest contentSha256{};  // of the file itself, when signing
};
