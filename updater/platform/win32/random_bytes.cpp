#include "platform/random_bytes.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>

namespace platform {

bool FillRandomBytes(void* out, std::size_t size) {
  auto* at = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ULONG piece = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, at, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    at += piece;
    size -= piece;
  }
  return true;
}

}  // namespace platform
