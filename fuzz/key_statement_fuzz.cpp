// Update.keys comes from the update server, beside Update.sig. A chain that
// is read must write out to exactly its input (every field has one text, so
// the signed bytes are what the reader saw), and the client's walk along it
// must end in a statement of the chain or a problem.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "release/key_chain.h"
#include "release/key_statement.h"

namespace {

// A problem quotes at most a short, escaped part of the input.
void CheckProblem(const std::string& problem) {
  if (problem.size() > 1024) std::abort();
  for (char c : problem)
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ReadKeysResult read = ReadKeyChain(text);
  CheckProblem(read.problem);
  if (read.chain.empty() != !read.problem.empty()) std::abort();
  if (read.chain.empty()) return 0;
  if (KeyChainText(read.chain) != text) std::abort();
  for (std::size_t i = 1; i < read.chain.size(); ++i)
    if (read.chain[i].version <= read.chain[i - 1].version) std::abort();
  const ChainWalk walk = FollowKeyChain(read.chain, {read.chain.front().root, 0}, 0);
  CheckProblem(walk.problem);
  if (walk.inForce.has_value() == !walk.problem.empty()) std::abort();
  if (walk.inForce && walk.inForce->version != read.chain.back().version) std::abort();
  return 0;
}
