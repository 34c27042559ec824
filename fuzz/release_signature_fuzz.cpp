// Update.sig comes from the update server. Each input is read twice: as it
// is (the signature check must refuse it safely), and signed with the
// fuzzer's own key, so that the list behind the signature is reached; a list
// that is read must write out and read back to the same list.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "release/base64.h"
#include "release/release_signature.h"

namespace {

const crypto::Ed25519SecretKey& Key() {
  static const crypto::Ed25519SecretKey key = *crypto::GenerateEd25519Key();
  return key;
}

std::string SignedBody(const std::string& body) {
  const crypto::Sha256Digest digest = crypto::Sha256Of(body);
  const auto signature = crypto::SignEd25519(Key(), {reinterpret_cast<const char*>(digest.data()), digest.size()});
  if (!signature) std::abort();
  return body + "signature " +
         Base64Encode({reinterpret_cast<const char*>(signature->data()), signature->size()}) + "\n";
}

bool SameFiles(const std::vector<SignedFile>& a, const std::vector<SignedFile>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].size != b[i].size || a[i].sha256 != b[i].sha256) return false;
  return true;
}

// A problem quotes at most a short, escaped part of the input.
void CheckProblem(const ReadReleaseResult& read) {
  if (read.list ? !read.problem.empty() : read.problem.empty()) std::abort();
  if (read.problem.size() > 1024) std::abort();
  for (char c : read.problem)
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const ReadReleaseResult raw = ReadSignedRelease(body, Key().publicKey);
  CheckProblem(raw);

  const std::string text = SignedBody(body);
  const ReadReleaseResult read = ReadSignedRelease(text, Key().publicKey);
  CheckProblem(read);
  if (!read.list) return 0;
  if (!read.list->Find(kManifestName) || read.list->digest != crypto::Sha256Of(body)) std::abort();
  const std::optional<std::string> again = SignedReleaseText(*read.list, Key());
  if (!again) std::abort();
  const ReadReleaseResult reread = ReadSignedRelease(*again, Key().publicKey);
  if (!reread.list || reread.list->serial != read.list->serial || reread.list->expires != read.list->expires ||
      !SameFiles(reread.list->files, read.list->files) || !SameFiles(reread.list->contents, read.list->contents))
    std::abort();
  return 0;
}
