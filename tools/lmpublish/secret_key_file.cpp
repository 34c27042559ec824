/*
 * Writes and reads secret key files, keeping root keys and signing keys apart. A new file is open
 * to its owner only from its creation, and is deleted again when writing fails. Reading checks the
 * file's permissions before its content. Both directions wipe their text copy of the key, and
 * problem lines carry the path but nothing of the content.
 */
#include "secret_key_file.h"

#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"
#include "release/release_keys.h"

namespace {
// A key file is about a hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxKeyFile = 4096;
}  // namespace

std::string WriteNewSecretKeyFile(const std::wstring& path, const crypto::Ed25519SecretKey& key,
                                  SecretKeyKind kind) {
  const std::string name = platform::WideToUtf8(path);
  platform::File file = platform::File::Open(path, platform::File::Mode::CreateNew, 0600);
  if (!file.IsOpen())
    return name + (platform::PathExists(path) ? ": exists; a key is never overwritten" : ": cannot be created");
  std::string text = SecretKeyFileText(key, kind);
  // A short write counts as a failure, and so does a failed sync.
  bool ok = file.Write(text.data(), text.size()) == text.size() && file.Sync();
  crypto::WipeBytes(text.data(), text.size());
  // Close stands first so that it runs even after a failed write; with the operands swapped it
  // would be skipped.
  ok = file.Close() && ok;
  if (ok) return "";
  // A partial file left here would make the next attempt stop at "exists".
  platform::DeleteFile(path);
  return name + ": cannot be written";
}

std::optional<crypto::Ed25519SecretKey> ReadSecretKeyFile(const std::wstring& path, std::string& problem,
                                                          SecretKeyKind kind) {
  const std::string name = platform::WideToUtf8(path);
  if (!platform::IsReadable(path)) {
    problem = name + ": the secret key file cannot be read";
    return std::nullopt;
  }
  // A key others may read is a key others may sign with.
  if (platform::OpenToOthers(path)) {
    problem = name + ": the secret key file is open to its group or others; make it its owner's only (chmod 600)";
    return std::nullopt;
  }
  std::optional<std::string> text = platform::ReadSmallFile(path, kMaxKeyFile);
  std::optional<crypto::Ed25519SecretKey> key;
  bool otherKind = false;
  if (text) {
    key = ParseSecretKeyFile(*text, kind);
    // The second parse only chooses a more helpful message. `key` stays empty, so a key of the
    // other kind is never returned.
    otherKind = !key && ParseSecretKeyFile(*text, kind == SecretKeyKind::Root ? SecretKeyKind::Signing
                                                                                : SecretKeyKind::Root);
    // The wipe has to wait until both parses have read the text.
    crypto::WipeBytes(text->data(), text->size());
  }
  if (otherKind)
    problem = name + (kind == SecretKeyKind::Root
                          ? ": a signing key, not a root key (lmpublish keygen --root makes one)"
                          : ": a root key, which signs key statements only (lmpublish certify), never a release");
  else if (!key)
    problem = name + (kind == SecretKeyKind::Root ? ": not a root key file of lmpublish keygen --root"
                                                  : ": not a secret key file of lmpublish keygen");
  return key;
}
