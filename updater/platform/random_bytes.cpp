#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

bool FillRandomBytes(void* out, std::size_t size) {
  auto* at = static_cast<unsigned char*>(out);
  while (size > 0) {
    // Blocks only until the kernel's pool is first seeded, early at boot.
    const ssize_t got = getrandom(at, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace platform
