#include "release/key_statement.h"

#include <algorithm>

#include "log/outside_text.h"
#include "release/release_keys.h"
#include "release/signed_text.h"

namespace {

constexpr std::string_view kFormatLine = "lmupdate-keys 1";
constexpr std::string_view kFormatWord = "lmupdate-keys ";

std::string Problem(const std::string& what) { return std::string(kKeysName) + ": " + what; }

ReadKeysResult Refused(const std::string& what) { return {{}, Problem(what)}; }

// The file's lines, one at a time, each split into its tag and field.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  std::size_t Number() const { return number_; }
  // The next line's tag; empty at the end or when the line has no end.
  std::string_view PeekTag() const {
    const std::string_view line = LineAt(at_);
    return line.substr(0, line.find(' '));
  }
  // The next line's field when its tag is `tag`.
  std::optional<std::string_view> Field(std::string_view tag) const {
    const std::string_view line = LineAt(at_);
    if (line.size() <= tag.size() || !line.starts_with(tag) || line[tag.size()] != ' ') return std::nullopt;
    return line.substr(tag.size() + 1);
  }
  // The next whole line, taken.
  std::string_view TakeLine() {
    const std::string_view line = LineAt(at_);
    at_ += line.size() + 1;
    ++number_;
    return line;
  }
  // A line without its end is no line.
  bool LineEnds() const { return text_.find('\n', at_) != std::string_view::npos; }

 private:
  std::string_view LineAt(std::size_t at) const {
    const std::size_t end = text_.find('\n', at);
    return end == std::string_view::npos ? std::string_view() : text_.substr(at, end - at);
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t number_ = 1;
};

// Takes the next line when it is `tag` and a field `parse` reads.
template <class Value, class Parse>
bool TakeField(LineReader& lines, std::string_view tag, Value& out, Parse parse) {
  const std::optional<std::string_view> field = lines.Field(tag);
  const std::optional<Value> value = field ? parse(*field) : std::nullopt;
  if (!value) return false;
  out = *value;
  lines.TakeLine();
  return true;
}

template <class Number>
std::optional<Number> DecimalField(std::string_view field) {
  Number number{};
  if (!ReadDecimal(field, number)) return std::nullopt;
  return number;
}

// One statement from the reader's position; a problem line, or empty.
// Every field has one text, so the statement's signed bytes are exactly
// what KeyStatementBody writes of it.
std::string ReadStatement(LineReader& lines, KeyStatement& statement) {
  if (!lines.LineEnds()) return "truncated";
  const std::string_view first = lines.TakeLine();
  if (first != kFormatLine) {
    if (!first.starts_with(kFormatWord))
      return "line " + std::to_string(lines.Number() - 1) + " does not begin a key statement";
    return "format " + OutsideText(first.substr(kFormatWord.size())) + " is not known to this updater";
  }
  const auto malformed = [&lines] {
    return lines.LineEnds() ? "line " + std::to_string(lines.Number()) + " is malformed" : std::string("truncated");
  };
  if (!TakeField(lines, "version", statement.version, DecimalField<std::uint64_t>)) return malformed();
  if (!TakeField(lines, "expires", statement.expires, DecimalField<std::int64_t>)) return malformed();
  if (lines.PeekTag() == "serial-floor" &&
      !TakeField(lines, "serial-floor", statement.serialFloor.emplace(), DecimalField<std::uint64_t>))
    return malformed();
  // Each key once; a root replaces another.
  const auto newKey = [&statement](std::string_view field) {
    const std::optional<crypto::Ed25519PublicKey> key = ParsePublicKeyField(field);
    return key && !statement.Lists(*key) ? key : std::nullopt;
  };
  const auto otherRoot = [&statement](std::string_view field) {
    const std::optional<crypto::Ed25519PublicKey> key = ParsePublicKeyField(field);
    return key && *key != statement.root ? key : std::nullopt;
  };
  while (lines.PeekTag() == "key") {
    crypto::Ed25519PublicKey key;
    if (!TakeField(lines, "key", key, newKey)) return malformed();
    statement.keys.push_back(key);
  }
  if (statement.keys.empty() || !TakeField(lines, "root", statement.root, ParsePublicKeyField)) return malformed();
  if (lines.PeekTag() == "previous-root" &&
      !TakeField(lines, "previous-root", statement.previousRoot.emplace(), otherRoot))
    return malformed();
  if (!TakeField(lines, "signature", statement.signature, ParseSignatureText)) return malformed();
  if (statement.previousRoot &&
      !TakeField(lines, "previous-signature", statement.previousSignature.emplace(), ParseSignatureText))
    return malformed();
  return "";
}

}  // namespace

bool KeyStatement::Lists(const crypto::Ed25519PublicKey& key) const {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool KeyStatement::RootSignatureHolds() const {
  return crypto::VerifyEd25519(root, SignedDigestOf(KeyStatementBody(*this)), signature);
}

bool KeyStatement::SignaturesHold() const {
  return RootSignatureHolds() &&
         (!previousRoot || (previousSignature && crypto::VerifyEd25519(*previousRoot, SignedDigestOf(KeyStatementBody(*this)),
                                                                       *previousSignature)));
}

std::string KeyStatementBody(const KeyStatement& statement) {
  std::string text = std::string(kFormatLine) + "\n";
  text += "version " + std::to_string(statement.version) + "\n";
  text += "expires " + std::to_string(statement.expires) + "\n";
  if (statement.serialFloor) text += "serial-floor " + std::to_string(*statement.serialFloor) + "\n";
  for (const crypto::Ed25519PublicKey& key : statement.keys) text += "key " + PublicKeyText(key) + "\n";
  text += "root " + PublicKeyText(statement.root) + "\n";
  if (statement.previousRoot) text += "previous-root " + PublicKeyText(*statement.previousRoot) + "\n";
  return text;
}

bool SignKeyStatement(KeyStatement& statement, const crypto::Ed25519SecretKey& root,
                      const crypto::Ed25519SecretKey* previousRoot) {
  if (root.publicKey != statement.root || statement.previousRoot.has_value() != (previousRoot != nullptr) ||
      (previousRoot && previousRoot->publicKey != *statement.previousRoot))
    return false;
  const std::string digest = SignedDigestOf(KeyStatementBody(statement));
  const std::optional<crypto::Ed25519Signature> signature = crypto::SignEd25519(root, digest);
  if (!signature) return false;
  statement.signature = *signature;
  statement.previousSignature.reset();
  if (!previousRoot) return true;
  statement.previousSignature = crypto::SignEd25519(*previousRoot, digest);
  return statement.previousSignature.has_value();
}

std::string KeyChainText(const std::vector<KeyStatement>& chain) {
  std::string text;
  for (const KeyStatement& statement : chain) {
    text += KeyStatementBody(statement);
    text += "signature " + SignatureText(statement.signature) + "\n";
    if (statement.previousSignature) text += "previous-signature " + SignatureText(*statement.previousSignature) + "\n";
  }
  return text;
}

ReadKeysResult ReadKeyChain(std::string_view text) {
  if (text.empty()) return Refused("empty");
  LineReader lines(text);
  std::vector<KeyStatement> chain;
  while (!lines.AtEnd()) {
    KeyStatement statement;
    if (std::string problem = ReadStatement(lines, statement); !problem.empty()) return Refused(problem);
    if (!chain.empty()) {
      const KeyStatement& before = chain.back();
      const std::string which = "statement " + std::to_string(chain.size() + 1);
      if (statement.version <= before.version)
        return Refused(which + " (version " + std::to_string(statement.version) + ") is not above the one before");
      if (statement.previousRoot.value_or(statement.root) != before.root)
        return Refused(which + " (version " + std::to_string(statement.version) +
                       ") does not follow from the root before it: a change of root is missing");
    }
    chain.push_back(std::move(statement));
  }
  return {std::move(chain), ""};
}
