// Update.sig comes from the update server. Each input goes through both
// parsers of the reader: the split into signed bytes and signature, and the
// list read as if its signature had checked out (the check itself is the
// crypto library's), so the list is reached without signing every input. A
// list that is read must write out and read back to the same list.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "log/outside_text.h"
#include "release/release_signature.h"

namespace {

bool SameFiles(const std::vector<SignedFile>& a, const std::vector<SignedFile>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].size != b[i].size || a[i].sha256 != b[i].sha256) return false;
  return true;
}

// A problem quotes at most a short, escaped part of the input: its own
// words and the quote together stay well under twice the quote's bound.
void CheckProblem(const std::string& problem) {
  if (problem.size() > 2 * kOutsideTextLimit) std::abort();
  for (char c : problem)
    if (c < 0x20 || c > 0x7E) std::abort();
}

void CheckRead(const ReadReleaseResult& read) {
  if (read.list ? !read.problem.empty() : read.problem.empty()) std::abort();
  CheckProblem(read.problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SignedReleaseParts parts = SplitSignedRelease(text);
  CheckProblem(parts.problem);
  if (parts.problem.empty() && (!text.starts_with(parts.body) || !parts.body.ends_with('\n')))
    std::abort();

  const ReadReleaseResult read = ReadReleaseBody(text);
  CheckRead(read);
  if (!read.list) return 0;
  if (!read.list->Find(kManifestName) || read.list->digest != crypto::Sha256Of(text)) std::abort();
  const ReadReleaseResult reread = ReadReleaseBody(ReleaseListText(*read.list));
  if (!reread.list || reread.list->serial != read.list->serial || reread.list->expires != read.list->expires ||
      reread.list->rollout != read.list->rollout ||
      !SameFiles(reread.list->files, read.list->files) || !SameFiles(reread.list->contents, read.list->contents) ||
      reread.list->keys.has_value() != read.list->keys.has_value() ||
      (read.list->keys && (reread.list->keys->size != read.list->keys->size ||
                           reread.list->keys->sha256 != read.list->keys->sha256 ||
                           reread.list->keys->root != read.list->keys->root)))
    std::abort();
  return 0;
}
