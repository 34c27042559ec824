// A public key given on lmpublish's command line: the Base64 line itself or
// a file holding it.
#pragma once

#include <optional>
#include <string>

#include "crypto/ed25519.h"

std::optional<crypto::Ed25519PublicKey> ReadPublicKeyArgument(const std::string& argument);
