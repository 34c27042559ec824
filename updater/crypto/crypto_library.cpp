#include "crypto/crypto_library.h"

#include <gcrypt.h>

#include <mutex>

namespace crypto {

bool EnsureCryptoLibrary() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    if (!gcry_check_version(GCRYPT_VERSION)) return;
    // No locked pool: signing copies the whole message into it, and a
    // release list outgrows any pool the system lets us lock (the library
    // aborts then). Our own copies of secret keys are wiped instead.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    ready = true;
  });
  return ready;
}

}  // namespace crypto
