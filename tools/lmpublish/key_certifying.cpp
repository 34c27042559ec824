#include "key_certifying.h"

#include "keys_file.h"
#include "manifest_writer.h"
#include "platform/text_convert.h"
#include "public_key_argument.h"
#include "publish_options.h"
#include "release/release_keys.h"
#include "secret_key_file.h"

namespace {

// The statements of the chain that a client needs to reach `statement`:
// every change of root; a problem line when `statement` cannot follow them.
std::vector<KeyStatement> ChainBefore(const KeysFile& old, const KeyStatement& statement, std::string& problem) {
  const KeyStatement& inForce = old.chain.back();
  if (statement.version <= inForce.version) {
    problem = "--version " + std::to_string(statement.version) + ": not above the chain's version " +
              std::to_string(inForce.version);
    return {};
  }
  if (statement.previousRoot.value_or(statement.root) != inForce.root) {
    problem = "--chain: its statement in force is signed by the root " + PublicKeyText(inForce.root) +
              "; certify with that root, or name it with --previous-root to change the root";
    return {};
  }
  std::vector<KeyStatement> changes;
  for (const KeyStatement& before : old.chain)
    if (before.previousRoot) changes.push_back(before);
  return changes;
}

}  // namespace

std::vector<std::string> CertifyKeys(const CertifyOptions& options, std::int64_t now) {
  std::vector<std::string> problems;
  std::string problem;
  const std::optional<crypto::Ed25519SecretKey> root = ReadSecretKeyFile(options.rootKeyFile, problem, SecretKeyKind::Root);
  if (!root) problems.push_back(problem);
  std::optional<crypto::Ed25519SecretKey> previousRoot;
  if (options.previousRootKeyFile) {
    problem.clear();
    previousRoot = ReadSecretKeyFile(*options.previousRootKeyFile, problem, SecretKeyKind::Root);
    if (!previousRoot) problems.push_back(problem);
  }
  std::optional<KeysFile> old;
  if (options.chainFile) {
    problem.clear();
    old = ReadKeysFile(*options.chainFile, problem);
    if (!old) problems.push_back(problem);
  }
  KeyStatement statement;
  for (const std::string& argument : options.keys) {
    const std::optional<crypto::Ed25519PublicKey> key = ReadPublicKeyArgument(argument);
    if (!key)
      problems.push_back("--key " + argument + ": neither a public key nor a file holding one");
    else if (statement.Lists(*key))
      problems.push_back("--key " + argument + ": given twice");
    else
      statement.keys.push_back(*key);
  }
  if (!problems.empty()) return problems;

  // A root that signed releases would be online, which is what it must never be.
  for (const crypto::Ed25519PublicKey& key : statement.keys)
    if (key == root->publicKey || (previousRoot && key == previousRoot->publicKey))
      return {"--key " + PublicKeyText(key) + ": a root key is never a signing key"};
  if (previousRoot && previousRoot->publicKey == root->publicKey)
    return {"--previous-root: the same key as the new root"};
  statement.version = options.version;
  statement.expires = now + kSecondsPerDay * options.expiresDays.value_or(kDefaultStatementDays);
  statement.serialFloor = options.serialFloor;
  statement.root = root->publicKey;
  if (previousRoot) statement.previousRoot = previousRoot->publicKey;
  std::vector<KeyStatement> chain;
  if (old) {
    problem.clear();
    chain = ChainBefore(*old, statement, problem);
    if (!problem.empty()) return {problem};
  }
  if (!SignKeyStatement(statement, *root, previousRoot ? &*previousRoot : nullptr)) return {"the root key cannot sign"};
  chain.push_back(std::move(statement));
  if (!WriteFileAtomically(options.outFile, KeyChainText(chain)))
    return {platform::WideToUtf8(options.outFile) + ": cannot be written"};
  return {};
}
