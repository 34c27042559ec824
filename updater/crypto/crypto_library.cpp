#include "crypto/crypto_library.h"

#include <gcrypt.h>

#include <mutex>

namespace crypto {

bool EnsureCryptoLibrary() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    if (!gcry_check_version(GCRYPT_VERSION)) return;
    // Secret keys live in locked memory; where locking is not allowed the
    // library falls back quietly instead of warning on every run.
    gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
    gcry_control(GCRYCTL_INIT_SECMEM, 32768, 0);
    gcry_control(GCRYCTL_RESUME_SECMEM_WARN);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    ready = true;
  });
  return ready;
}

}  // namespace crypto
