// Update.keys: the signing keys in force, in statements signed by the
// vendor's root key, which is kept offline. UTF-8 text, one item a line,
// each line a tag, a blank and its field, in this order:
//
//   lmupdate-keys 1
//   version N                   (rises with every statement)
//   expires UNIX_TIME
//   serial-floor N              (optional: serials from N are accepted again)
//   key BASE64                  (a signing key in force; one line each, at least one)
//   root BASE64                 (the root that signs the statement)
//   previous-root BASE64        (optional: the root it replaces, which signs too)
//   signature BASE64            (by root)
//   previous-signature BASE64   (by previous-root; only with it)
//
// Both signatures are Ed25519 over the SHA-256 of the statement's lines
// before its first signature line. The file holds one statement or more,
// oldest first: every change of root, then the statement in force. Each
// follows from the one before: its previous-root, or else its root, is the
// root of the statement before, and its version is higher.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/ed25519.h"
#include "crypto/sha256.h"

inline constexpr char kKeysName[] = "Update.keys";
// As for Update.sig: far above any real chain of statements.
inline constexpr std::size_t kMaxKeysSize = 16 << 20;

struct KeyStatement {
  std::uint64_t version = 0;
  std::int64_t expires = 0;  // Unix time
  std::optional<std::uint64_t> serialFloor;
  std::vector<crypto::Ed25519PublicKey> keys;
  crypto::Ed25519PublicKey root{};
  std::optional<crypto::Ed25519PublicKey> previousRoot;
  crypto::Ed25519Signature signature{};
  std::optional<crypto::Ed25519Signature> previousSignature;

  bool Lists(const crypto::Ed25519PublicKey& key) const;
  // The signature by `root` holds.
  bool RootSignatureHolds() const;
  // So does the one by `previousRoot`, when there is one.
  bool SignaturesHold() const;
};

// The signed lines of the statement (without its signatures).
std::string KeyStatementBody(const KeyStatement& statement);
// Signs `statement` with `root` (its root) and, when it names a previous
// root, with `previousRoot`; false when a key cannot sign or is not the named one.
bool SignKeyStatement(KeyStatement& statement, const crypto::Ed25519SecretKey& root,
                      const crypto::Ed25519SecretKey* previousRoot);
// The file of `chain`, signatures and all.
std::string KeyChainText(const std::vector<KeyStatement>& chain);

struct ReadKeysResult {
  std::vector<KeyStatement> chain;  // empty when there is a problem
  std::string problem;
};

// Reads the file strictly, as KeyChainText writes it, and checks that each
// statement follows from the one before; signatures are left to the caller.
ReadKeysResult ReadKeyChain(std::string_view text);
