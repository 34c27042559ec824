#include "release/key_chain.h"

#include "release/release_keys.h"

namespace {

ChainWalk Refused(const std::string& what) { return {std::nullopt, std::string(kKeysName) + ": " + what}; }

std::string Version(const KeyStatement& statement) { return "version " + std::to_string(statement.version); }

}  // namespace

ChainWalk FollowKeyChain(const std::vector<KeyStatement>& chain, const KeysTrust& from, std::int64_t now) {
  crypto::Ed25519PublicKey trusted = from.root;
  std::size_t at = 0;
  while (at < chain.size() && chain[at].root != trusted && chain[at].previousRoot != trusted) ++at;
  if (at == chain.size())
    return Refused("no statement is signed by the stored root " + PublicKeyText(trusted) +
                   ": a change of root is missing");
  for (; at < chain.size(); ++at) {
    const KeyStatement& statement = chain[at];
    const bool change = statement.previousRoot == trusted;
    // The statement that made `trusted` the root is checked by it alone.
    if (change ? !statement.SignaturesHold() : !statement.RootSignatureHolds())
      return Refused(Version(statement) + " is not signed by the root " + PublicKeyText(trusted) +
                     (change ? " and the new one" : ""));
    if (change && statement.version <= from.version)
      return Refused(Version(statement) + " changes the root but is not above the accepted " +
                     std::to_string(from.version));
    trusted = statement.root;
  }
  const KeyStatement& last = chain.back();
  if (last.version < from.version)
    return Refused(Version(last) + " is older than the accepted version " + std::to_string(from.version));
  if (now >= last.expires) return Refused(Version(last) + " expired (Unix time " + std::to_string(last.expires) + ")");
  return {last, ""};
}
