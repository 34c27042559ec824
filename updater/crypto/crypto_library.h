// The crypto library's one-time set-up, before any other call into it.
#pragma once

namespace crypto {

// False when the library is older than the version we were built against.
bool EnsureCryptoLibrary();

}  // namespace crypto
