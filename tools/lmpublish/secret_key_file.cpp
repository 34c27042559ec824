/*
 * Writes and reads the publisher's secret key as a small text file. Both directions hold the text
 * form only briefly and wipe it after use, and their messages name the path but not the content.
 * Writing reports success as an empty string, reading as a key.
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

std::string WriteNewSecretKeyFile(const std::wstring& path, const crypto::Ed25519SecretKey& key) {
  const std::string name = platform::WideToUtf8(path);
  // The restrictive mode is given at creation, so the file is not first made with wider access and
  // narrowed later.
  platform::File file = platform::File::Open(path, platform::File::Mode::CreateNew, 0600);
  if (!file.IsOpen())
    return name + (platform::PathExists(path) ? ": exists; a key is never overwritten" : ": cannot be created");
  std::string text = SecretKeyFileText(key);
  bool ok = file.Write(text.data(), text.size()) == text.size() && file.Sync();
  crypto::WipeBytes(text.data(), text.size());
  // Close stands first so that it runs even after a failed write.
  ok = file.Close() && ok;
  if (ok) return "";
  // CreateNew succeeded, so this removes a file made by this call, not an older key.
  platform::DeleteFile(path);
  return name + ": cannot be written";
}

std::optional<crypto::Ed25519SecretKey> ReadSecretKeyFile(const std::wstring& path, std::string& problem) {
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
  if (text) {
    key = ParseSecretKeyFile(*text);
    crypto::WipeBytes(text->data(), text->size());
  }
  if (!key) problem = name + ": not a secret key file of lmpublish keygen";
  return key;
}
