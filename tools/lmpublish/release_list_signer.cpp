#include "release_list_signer.h"

#include "keys_file.h"
#include "platform/text_convert.h"
#include "release/signed_text.h"

ReadReleaseResult ReadListOfKnownSigner(std::string_view text, const std::wstring& folder,
                                        const crypto::Ed25519PublicKey& key) {
  ReadReleaseResult read = ReadSignedRelease(text, key);
  if (read.list) return read;
  const SignedReleaseParts parts = SplitSignedRelease(text);
  if (!parts.problem.empty()) return read;
  ReadReleaseResult body = ReadReleaseBody(parts.body);
  if (!body.list || !body.list->keys) return read;
  std::string problem;
  const std::optional<KeysFile> keys = ReadKeysFile(folder + L"/" + platform::Utf8ToWide(kKeysName), problem);
  if (!keys) return read;
  const KeysReference found = ReferenceOf(*keys);
  if (found.size != body.list->keys->size || found.sha256 != body.list->keys->sha256) return read;
  const std::string digest = SignedDigestOf(parts.body);
  for (const crypto::Ed25519PublicKey& listed : keys->chain.back().keys)
    if (crypto::VerifyEd25519(listed, digest, parts.signature)) return body;
  return read;
}
