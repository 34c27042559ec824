/*
 * Writes and reads Update.sig: a format line, the serial and expiry, lines for files, contents and
 * keys, and a signature line at the end. For writing, the list becomes text, the digest of that
 * text is signed and the signature is appended. For reading, the last line is split off, the
 * signature is checked against the exact bytes before it, and the body is parsed line by line.
 * Splitting and parsing can also be called on their own, for a caller that must read the body to
 * find out which key to check with.
 */
#include "release/release_signature.h"

#include <set>

#include "log/outside_text.h"
#include "release/release_keys.h"
#include "release/signed_text.h"

namespace {

constexpr std::string_view kFormatLine = "lmupdate-release 2";
// Common to every format number, so that another format can be told from a file that is no release
// signature at all.
constexpr std::string_view kFormatWord = "lmupdate-release ";
constexpr std::string_view kSignatureWord = "signature ";

// A name as lmpublish writes it: no blanks, controls or folders.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Taken as unsigned so that bytes from 0x80 up, as in UTF-8 names, are not negative and mistaken
  // for controls.
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

// The fields "SIZE SHA256 REST" of a file, content or keys line.
bool ReadSizedFields(std::string_view line, std::uint64_t& size, crypto::Sha256Digest& sha256,
                     std::string_view& rest) {
  const std::size_t sizeEnd = line.find(' ');
  if (sizeEnd == std::string_view::npos || !ReadDecimal(line.substr(0, sizeEnd), size)) return false;
  line.remove_prefix(sizeEnd + 1);
  const std::size_t digestEnd = line.find(' ');
  if (digestEnd == std::string_view::npos) return false;
  const std::optional<crypto::Sha256Digest> digest = crypto::ParseDigestText(line.substr(0, digestEnd));
  if (!digest) return false;
  sha256 = *digest;
  // Everything after the second blank, further blanks included, so the caller has to check it. It
  // is a view into `line` and lasts no longer than that text.
  rest = line.substr(digestEnd + 1);
  return true;
}

// The fields "SIZE SHA256 NAME" of a file or content line.
bool ReadFileFields(std::string_view line, SignedFile& file) {
  std::string_view name;
  if (!ReadSizedFields(line, file.size, file.sha256, name)) return false;
  file.name = name;
  // Also refuses a doubled blank before the name or a carriage return after it, since both end up
  // in the name.
  return IsPlainName(file.name);
}

std::string Problem(const std::string& what) { return std::string(kReleaseSignatureName) + ": " + what; }

ReadReleaseResult Refused(const std::string& what) { return {std::nullopt, Problem(what)}; }

// Why `text` does not start as this updater's format; empty when it does.
std::string FormatProblem(std::string_view text) {
  if (!text.starts_with(kFormatWord)) return Problem("not a release signature file");
  const std::size_t firstEnd = text.find('\n');
  // A first line without a line end is let through here; both callers then report the text as
  // truncated.
  if (firstEnd != std::string_view::npos && text.substr(0, firstEnd) != kFormatLine)
    return Problem("format " + OutsideText(text.substr(kFormatWord.size(), firstEnd - kFormatWord.size())) +
                   " is not known to this updater");
  return "";
}

// The fields "SIZE SHA256 ROOT" of the keys line.
bool ReadKeysFields(std::string_view line, KeysReference& keys) {
  std::string_view rootText;
  if (!ReadSizedFields(line, keys.size, keys.sha256, rootText)) return false;
  const std::optional<crypto::Ed25519PublicKey> root = ParsePublicKeyField(rootText);
  if (!root) return false;
  keys.root = *root;
  return true;
}

// A tag as later formats may add them: lower-case letters, digits and '-'.
bool IsTag(std::string_view tag) {
  if (tag.empty() || tag[0] < 'a' || tag[0] > 'z') return false;
  for (char c : tag)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// The pointer leads into `files` and holds only while that vector is unchanged; it is null when no
// name matches.
const SignedFile* FindIn(const std::vector<SignedFile>& files, std::string_view name) {
  for (const SignedFile& file : files)
    if (file.name == name) return &file;
  return nullptr;
}

}  // namespace

const SignedFile* ReleaseList::Find(std::string_view name) const { return FindIn(files, name); }

// Contents are looked up apart from files, so one name may stand in both lists with different
// sizes and digests.
const SignedFile* ReleaseList::FindContent(std::string_view name) const { return FindIn(contents, name); }

std::string ReleaseListText(const ReleaseList& list) {
  // These bytes are what gets signed. ReadReleaseBody insists on serial and expires as the second
  // and third lines, while the lines after them may come in any order.
  std::string text = std::string(kFormatLine) + "\n";
  text += "serial " + std::to_string(list.serial) + "\n";
  text += "expires " + std::to_string(list.expires) + "\n";
  // A release for everyone says nothing: its list reads as before staging existed.
  if (list.rollout < kFullRollout) text += "rollout " + std::to_string(list.rollout) + "\n";
  for (const SignedFile& file : list.files)
    text += "file " + std::to_string(file.size) + " " + crypto::DigestText(file.sha256) + " " + file.name + "\n";
  for (const SignedFile& file : list.contents)
    text += "content " + std::to_string(file.size) + " " + crypto::DigestText(file.sha256) + " " + file.name + "\n";
  if (list.keys)
    text += "keys " + std::to_string(list.keys->size) + " " + crypto::DigestText(list.keys->sha256) + " " +
            PublicKeyText(list.keys->root) + "\n";
  return text;
}

std::optional<std::string> SignedReleaseText(const ReleaseList& list, const crypto::Ed25519SecretKey& key) {
  std::string text = ReleaseListText(list);
  // Signed before the signature line is appended, so the digest covers the same bytes that
  // SplitSignedRelease later returns as the body.
  const auto signature = crypto::SignEd25519(key, SignedDigestOf(text));
  if (!signature) return std::nullopt;
  text += std::string(kSignatureWord) + SignatureText(*signature) + "\n";
  return text;
}

SignedReleaseParts SplitSignedRelease(std::string_view text) {
  SignedReleaseParts parts;
  if (std::string problem = FormatProblem(text); !problem.empty()) {
    parts.problem = std::move(problem);
    return parts;
  }
  if (!text.ends_with('\n')) {
    parts.problem = Problem("truncated");
    return parts;
  }
  // The search starts before the final line end to find the one that closes the line above. In a
  // text of 40 bytes whose last line takes 10, it starts at 38, finds 29 and gives 30 as the
  // start. With a single line it finds nothing, and npos + 1 gives 0. The format check has already
  // ensured more than two bytes.
  const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
  const std::string_view last = text.substr(lastStart, text.size() - 1 - lastStart);
  if (!last.starts_with(kSignatureWord)) {
    parts.problem = Problem("truncated (no signature at its end)");
    return parts;
  }
  const std::optional<crypto::Ed25519Signature> signature = ParseSignatureText(last.substr(kSignatureWord.size()));
  if (!signature) {
    parts.problem = Problem("the signature is malformed");
    return parts;
  }
  parts.signature = *signature;
  // Keeps its last line end, as that was signed too. The body is a view, so `text` must outlive
  // the returned parts.
  parts.body = text.substr(0, lastStart);
  return parts;
}

ReadReleaseResult ReadReleaseBody(std::string_view body) {
  if (std::string problem = FormatProblem(body); !problem.empty()) return {std::nullopt, std::move(problem)};
  if (!body.empty() && !body.ends_with('\n')) return Refused("truncated");
  // Signed by the publisher: what follows only guards against a faulty lmpublish.
  ReleaseList list;
  // Covers the body without the signature line.
  list.digest = crypto::Sha256Of(body);
  std::set<std::string> names, contentNames;
  std::size_t at = body.find('\n') + 1, number = 1;
  bool serial = false, expires = false, rollout = false;
  while (at < body.size()) {
    // Always finds a line end, because the body was checked to end with one.
    const std::size_t end = body.find('\n', at);
    const std::string_view line = body.substr(at, end - at);
    ++number;
    // Without a blank the whole line becomes the tag and the fields are empty.
    const std::size_t blank = line.find(' ');
    const std::string_view tag = line.substr(0, blank);
    const std::string_view fields = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    SignedFile file;
    bool ok = false;
    if (!serial) {
      // The flag and `ok` get the same value: a second line that is not a valid serial is refused
      // at once, so later lines can rely on the serial being there. The expiry works the same way.
      ok = serial = tag == "serial" && ReadDecimal(fields, list.serial);
    } else if (!expires) {
      ok = expires = tag == "expires" && ReadDecimal(fields, list.expires);
    } else if (tag == "rollout") {
      // At most one such line, up to kFullRollout. When it is missing, the default in ReleaseList
      // stands.
      ok = !rollout && ReadDecimal(fields, list.rollout) && list.rollout <= kFullRollout;
      rollout = true;
    } else if (tag == "file") {
      // The insertion fails for a name already listed, which refuses duplicates. It copies the
      // name, so it has to come before the entry is moved away below.
      ok = ReadFileFields(fields, file) && names.insert(file.name).second;
      list.files.push_back(std::move(file));
    } else if (tag == "content") {
      ok = ReadFileFields(fields, file) && contentNames.insert(file.name).second;
      list.contents.push_back(std::move(file));
    } else if (tag == "keys") {
      // The check for an earlier keys line must come first, as emplace would replace that line's
      // values.
      ok = !list.keys && ReadKeysFields(fields, list.keys.emplace());
    } else {
      // Passed over without being kept, so a later format line does not stop this updater. It
      // needs a proper tag and a blank after it: "future x" passes, "future" alone does not.
      ok = IsTag(tag) && blank != std::string_view::npos;  // a later format's line
    }
    if (!ok) return Refused("line " + std::to_string(number) + " is malformed");
    at = end + 1;
  }
  // The expiry is read only after the serial, so this one flag answers for both.
  if (!expires) return Refused("no serial or expiry");
  if (!list.Find(kManifestName)) return Refused(std::string("does not list ") + kManifestName);
  return {std::move(list), ""};
}

ReadReleaseResult ReadSignedRelease(std::string_view text, const crypto::Ed25519PublicKey& key) {
  const SignedReleaseParts parts = SplitSignedRelease(text);
  if (!parts.problem.empty()) return {std::nullopt, parts.problem};
  // Comes before the body is parsed, so with a wrong key the caller hears about the signature and
  // not about a malformed line.
  if (!crypto::VerifyEd25519(key, SignedDigestOf(parts.body), parts.signature))
    return Refused("the signature does not match the release key");
  return ReadReleaseBody(parts.body);
}
