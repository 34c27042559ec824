#include "release/release_signature.h"

#include <charconv>
#include <cstring>
#include <set>

#include "log/outside_text.h"
#include "release/base64.h"

namespace {

constexpr std::string_view kFormatLine = "lmupdate-release 2";
constexpr std::string_view kFormatWord = "lmupdate-release ";
constexpr std::string_view kSignatureWord = "signature ";

template <class Number>
bool ReadNumber(std::string_view text, Number& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// A name as lmpublish writes it: no blanks, controls or folders.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

// The fields "SIZE SHA256 NAME" of a file or content line.
bool ReadFileFields(std::string_view line, SignedFile& file) {
  const std::size_t sizeEnd = line.find(' ');
  if (sizeEnd == std::string_view::npos || !ReadNumber(line.substr(0, sizeEnd), file.size)) return false;
  line.remove_prefix(sizeEnd + 1);
  const std::size_t digestEnd = line.find(' ');
  if (digestEnd == std::string_view::npos) return false;
  const std::optional<crypto::Sha256Digest> digest = crypto::ParseDigestText(line.substr(0, digestEnd));
  if (!digest) return false;
  file.sha256 = *digest;
  file.name = line.substr(digestEnd + 1);
  return IsPlainName(file.name);
}

std::string ListText(const ReleaseList& list) {
  std::string text = std::string(kFormatLine) + "\n";
  text += "serial " + std::to_string(list.serial) + "\n";
  text += "expires " + std::to_string(list.expires) + "\n";
  for (const SignedFile& file : list.files)
    text += "file " + std::to_string(file.size) + " " + crypto::DigestText(file.sha256) + " " + file.name + "\n";
  for (const SignedFile& file : list.contents)
    text += "content " + std::to_string(file.size) + " " + crypto::DigestText(file.sha256) + " " + file.name + "\n";
  return text;
}

// What the signature covers: the list's bytes through their digest.
std::string SignedDigest(std::string_view body) {
  const crypto::Sha256Digest digest = crypto::Sha256Of(body);
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string Problem(const std::string& what) { return std::string(kReleaseSignatureName) + ": " + what; }

ReadReleaseResult Refused(const std::string& what) { return {std::nullopt, Problem(what)}; }

// A tag as later formats may add them: lower-case letters, digits and '-'.
bool IsTag(std::string_view tag) {
  if (tag.empty() || tag[0] < 'a' || tag[0] > 'z') return false;
  for (char c : tag)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

const SignedFile* FindIn(const std::vector<SignedFile>& files, std::string_view name) {
  for (const SignedFile& file : files)
    if (file.name == name) return &file;
  return nullptr;
}

}  // namespace

const SignedFile* ReleaseList::Find(std::string_view name) const { return FindIn(files, name); }

const SignedFile* ReleaseList::FindContent(std::string_view name) const { return FindIn(contents, name); }

std::optional<std::string> SignedReleaseText(const ReleaseList& list, const crypto::Ed25519SecretKey& key) {
  std::string text = ListText(list);
  const auto signature = crypto::SignEd25519(key, SignedDigest(text));
  if (!signature) return std::nullopt;
  text += std::string(kSignatureWord) +
          Base64Encode({reinterpret_cast<const char*>(signature->data()), signature->size()}) + "\n";
  return text;
}

ReadReleaseResult ReadSignedRelease(std::string_view text, const crypto::Ed25519PublicKey& key) {
  if (!text.starts_with(kFormatWord)) return Refused("not a release signature file");
  const std::size_t firstEnd = text.find('\n');
  if (firstEnd != std::string_view::npos && text.substr(0, firstEnd) != kFormatLine)
    return Refused("format " + OutsideText(text.substr(kFormatWord.size(), firstEnd - kFormatWord.size())) +
                   " is not known to this updater");
  if (!text.ends_with('\n')) return Refused("truncated");
  const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
  const std::string_view last = text.substr(lastStart, text.size() - 1 - lastStart);
  if (!last.starts_with(kSignatureWord)) return Refused("truncated (no signature at its end)");
  const std::optional<std::string> signatureBytes = Base64Decode(last.substr(kSignatureWord.size()));
  crypto::Ed25519Signature signature;
  if (!signatureBytes || signatureBytes->size() != signature.size()) return Refused("the signature is malformed");
  std::memcpy(signature.data(), signatureBytes->data(), signature.size());
  const std::string_view body = text.substr(0, lastStart);
  if (!crypto::VerifyEd25519(key, SignedDigest(body), signature)) return Refused("the signature does not match the release key");

  // Signed by the publisher: what follows only guards against a faulty lmpublish.
  ReleaseList list;
  list.digest = crypto::Sha256Of(body);
  std::set<std::string> names, contentNames;
  std::size_t at = firstEnd + 1, number = 1;
  bool serial = false, expires = false;
  while (at < body.size()) {
    const std::size_t end = body.find('\n', at);
    const std::string_view line = body.substr(at, end - at);
    ++number;
    const std::size_t blank = line.find(' ');
    const std::string_view tag = line.substr(0, blank);
    const std::string_view fields = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    SignedFile file;
    bool ok = false;
    if (!serial) {
      ok = serial = tag == "serial" && ReadNumber(fields, list.serial);
    } else if (!expires) {
      ok = expires = tag == "expires" && ReadNumber(fields, list.expires);
    } else if (tag == "file") {
      ok = ReadFileFields(fields, file) && names.insert(file.name).second;
      list.files.push_back(std::move(file));
    } else if (tag == "content") {
      ok = ReadFileFields(fields, file) && contentNames.insert(file.name).second;
      list.contents.push_back(std::move(file));
    } else {
      ok = IsTag(tag) && blank != std::string_view::npos;  // a later format's line
    }
    if (!ok) return Refused("line " + std::to_string(number) + " is malformed");
    at = end + 1;
  }
  if (!expires) return Refused("no serial or expiry");
  if (!list.Find(kManifestName)) return Refused(std::string("does not list ") + kManifestName);
  return {std::move(list), ""};
}
