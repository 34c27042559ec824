/*
 * Checks a release folder as a client would and gives one line per problem. Update.sig is
 * authenticated first, with Update.keys read through a callback, and a failure there ends the
 * check because no list is left to compare with. The authenticated list then gives the expected
 * sizes and SHA-256s of Update.ini, the packages, their unpacked contents and the deltas. CRC-32s
 * come from Update.ini and Update.delta and tie each package or delta to its task. An empty
 * problem string means that a check passed, and later checks rely on the earlier ones having
 * passed.
 */
#include "release_verification.h"

#include <chrono>
#include <cstdio>
#include <cwchar>

#include "archive/zip_handle.h"
#include "archive/zip_input.h"
#include "delta/delta_format.h"
#include "delta/delta_list.h"
#include "platform/file_system.h"
#include "platform/folder_walk.h"
#include "platform/text_convert.h"
#include "previous_manifest.h"
#include "publish_options.h"
#include "release_list_signer.h"
#include "release/file_digest.h"
#include "release/release_signature.h"

namespace {

// The limit is inclusive: with exactly seven days left the warning is already given.
constexpr std::int64_t kExpiryWarningDays = 7;

// Splits the time into whole days and the rest of the day, and drops the seconds. For example,
// 90061 is one day and 3661 seconds, giving "1970-01-02 01:01 UTC". Because floor rounds down, a
// time before 1970 still gets a clock of zero or more: -60 gives "1969-12-31 23:59 UTC".
std::string UtcText(std::int64_t unixTime) {
  using namespace std::chrono;
  const sys_seconds time{seconds(unixTime)};
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(time - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()));
  return text;
}

// The entry unpacked into a scratch folder is the listed content.
bool UnpacksTo(zip::Handle archive, const SignedFile& content) {
  const std::optional<std::wstring> scratch = platform::CreateTemporaryFolder();
  if (!scratch) return false;
  const std::wstring target = *scratch + L"/content";
  // The digest is taken only after a complete extraction, and before the scratch folder is removed
  // with the file in it.
  const bool same = zip::ExtractEntry(archive, 0, target.c_str(), 0, ZipSourceKind::FileName) == ZipResult::Ok &&
                    IsListedDigest(DigestOfFile(target), content);
  platform::RemoveFolderTree(*scratch);
  return same;
}

// The package's problem with its single entry, or empty.
std::string EntryProblem(const std::wstring& package, std::uint32_t manifestCrc, const SignedFile* content) {
  // The checks go from the archive's structure to its content, and unpacking comes last as the one
  // step that writes to the disk. `content` may be null, which is reported as a problem of its
  // own.
  zip::Handle archive = zip::Open(package.c_str(), 0, ZipSourceKind::FileName);
  if (!archive) return "is not a readable ZIP archive";
  ZipEntryInfo whole;
  ZipEntryFormat format;
  std::string problem;
  // Index -1 asks about the archive as a whole, and `index` then holds the number of entries. The
  // single entry itself is index 0.
  if (zip::GetEntry(archive, -1, &whole) != ZipResult::Ok || whole.index != 1)
    problem = "holds " + std::to_string(whole.index) + " entries, not one";
  else if (zip::GetEntryFormat(archive, 0, &format) != ZipResult::Ok)
    problem = "its entry cannot be read";
  else if (format.crc32 != manifestCrc)
    problem = "its entry's CRC-32 is not the one Update.ini gives";
  else if (!content)
    problem = "its content is not listed in Update.sig";
  else if (!UnpacksTo(archive, *content))
    problem = "its content's size or SHA-256 is not the one Update.sig gives";
  // The chain above stores its result instead of returning, so that every outcome of an opened
  // archive reaches this Close.
  zip::Close(archive);
  return problem;
}

// The manifest keeps the CRC-32 as hexadecimal text: "0000ffff" becomes 65535. Text that does not
// start with a hexadecimal number becomes 0.
std::uint32_t CrcOfTask(const PreviousTask& task) {
  return static_cast<std::uint32_t>(std::wcstoul(task.crcText.c_str(), nullptr, 16));
}

// The file's size and SHA-256 are the listed ones, or a problem.
std::string ListedProblem(const ReleaseList& list, const std::wstring& folder, const std::string& name) {
  const SignedFile* entry = list.Find(name);
  const std::optional<FileDigest> digest = DigestOfFile(folder + L"/" + platform::Utf8ToWide(name));
  // The order decides the message: a file that is neither listed nor present is reported as not
  // listed.
  if (!entry) return "is not listed in Update.sig";
  if (!digest) return "is missing";
  if (digest->size != entry->size || digest->sha256 != entry->sha256)
    return "its size or SHA-256 is not the one Update.sig gives";
  return "";
}

// The delta's header against its line in Update.delta and the task's CRC-32.
std::string DeltaProblem(const std::wstring& path, const delta::DeltaEntry& entry, std::uint32_t taskCrc) {
  // Only the header is read here; the caller has already compared the whole file's SHA-256 with
  // the signed list.
  ZipInput input;
  unsigned char raw[delta::kHeaderSize];
  std::uint64_t size = 0;
  // The size is tested before the read, so a file shorter than a header is reported as unreadable
  // and never decoded.
  if (input.OpenFile(path) != ZipResult::Ok || !input.SizeFromStart(size) || size < sizeof raw ||
      !input.ReadAt(0, raw, sizeof raw))
    return "cannot be read";
  const std::optional<delta::Header> header = delta::DecodeHeader(raw, size);
  if (!header) return "is not a delta";
  if (size != entry.size) return "its size is not the one Update.delta gives";
  if (header->oldCrc != entry.oldCrc || header->newCrc != entry.newCrc)
    return "its CRC-32s are not the ones Update.delta gives";
  // With the check above, the header, the line in Update.delta and the task in Update.ini now
  // agree on the new file. The old file's CRC-32 can be compared with Update.delta alone.
  if (header->newCrc != taskCrc) return "it does not make the file Update.ini lists";
  return "";
}

// Update.delta, when the release has one: signed, and every delta it lists
// signed and made for the file Update.ini lists.
std::vector<std::string> DeltaProblems(const std::wstring& folder, const ReleaseList& list,
                                       const std::map<std::wstring, PreviousTask>& tasks) {
  const std::wstring listPath = folder + L"/" + platform::Utf8ToWide(delta::kDeltaListName);
  if (!platform::PathExists(listPath)) return {};
  std::vector<std::string> problems;
  std::string problem = ListedProblem(list, folder, delta::kDeltaListName);
  const std::optional<std::string> text = platform::ReadSmallFile(listPath, delta::kMaxDeltaListSize);
  const auto entries = text ? delta::ReadDeltaList(*text) : std::nullopt;
  if (problem.empty() && !entries) problem = "is not a list of deltas";
  // A problem with the list itself is the only line returned, since its entries are then no basis
  // for further checks. A wrong digest takes precedence over a wrong format.
  if (!problem.empty()) return {std::string(delta::kDeltaListName) + ": " + problem};
  for (const delta::DeltaEntry& entry : *entries) {
    const std::string name = platform::WideToUtf8(entry.name);
    const auto task = tasks.find(entry.target);
    problem = ListedProblem(list, folder, name);
    // Each step runs only while no problem is found. This one also guards the next, which
    // dereferences `task` and must not do so at the end of the map.
    if (problem.empty() && task == tasks.end()) problem = "its target is not a task of Update.ini";
    if (problem.empty()) problem = DeltaProblem(folder + L"/" + entry.name, entry, CrcOfTask(task->second));
    if (!problem.empty()) problems.push_back(name + ": " + problem);
  }
  return problems;
}

}  // namespace

ReadReleaseResult ReadReleaseFolderList(const std::wstring& folder, const crypto::Ed25519PublicKey& key) {
  const std::optional<std::string> text =
      platform::ReadSmallFile(folder + L"/" + platform::Utf8ToWide(kReleaseSignatureName), kMaxReleaseSignatureSize);
  if (!text) return {std::nullopt, std::string(kReleaseSignatureName) + ": missing or unreadable"};
  return ReadListOfKnownSigner(*text, folder, key);
}

std::vector<std::string> VerifyReleaseFolder(const std::wstring& folder, const ReleaseAuthority& authority,
                                             std::int64_t now, std::string* warning) {
  const std::optional<std::string> text =
      platform::ReadSmallFile(folder + L"/" + platform::Utf8ToWide(kReleaseSignatureName), kMaxReleaseSignatureSize);
  if (!text) return {std::string(kReleaseSignatureName) + ": missing or unreadable"};
  // The size named in the signed list is the limit for reading Update.keys. An empty result means
  // that the statement cannot be had, which becomes the problem returned below.
  const AuthenticatedRelease read = AuthenticateRelease(*text, authority, now, [&folder](const KeysReference& listed) {
    return platform::ReadSmallFile(folder + L"/" + platform::Utf8ToWide(kKeysName), listed.size);
  });
  if (!read.list) return {read.problem};
  const ReleaseList& list = *read.list;
  std::vector<std::string> problems;
  // A release counts as expired from the very second `expires` names. The folder is still checked
  // afterwards, so its problems show as well. At most one branch applies: with five days left for
  // the release and two for the statement, the warning speaks of the release alone. `warning` may
  // be null, and is left untouched when nothing is due.
  if (now >= list.expires)
    problems.push_back("Update.sig: the release expired at " + UtcText(list.expires));
  else if (warning && list.expires - now <= kExpiryWarningDays * kSecondsPerDay)
    *warning = "Update.sig: the release expires at " + UtcText(list.expires) + ", within " +
               std::to_string(kExpiryWarningDays) + " days (lmpublish resign renews it)";
  else if (warning && read.statement && read.statement->expires - now <= kExpiryWarningDays * kSecondsPerDay)
    *warning = std::string(kKeysName) + ": version " + std::to_string(read.statement->version) + " expires at " +
               UtcText(read.statement->expires) + ", within " + std::to_string(kExpiryWarningDays) +
               " days (lmpublish certify a new one, then resign with it)";
  for (std::string& problem : CheckFolderAgainstList(folder, list)) problems.push_back(std::move(problem));
  return problems;
}

// Leaves the root empty, so the release is judged by the signing key alone.
std::vector<std::string> VerifyReleaseFolder(const std::wstring& folder, const crypto::Ed25519PublicKey& key,
                                             std::int64_t now, std::string* warning) {
  return VerifyReleaseFolder(folder, ReleaseAuthority{key, std::nullopt}, now, warning);
}

// Expects `list` to have an entry for Update.ini.
std::vector<std::string> CheckFolderAgainstList(const std::wstring& folder, const ReleaseList& list) {
  std::vector<std::string> problems;
  const std::wstring manifestPath = folder + L"/" + platform::Utf8ToWide(kManifestName);
  const std::optional<FileDigest> manifest = DigestOfFile(manifestPath);
  const SignedFile* signedManifest = list.Find(kManifestName);
  // Without Update.ini there are no tasks to go through, so this ends the check. A manifest that
  // merely differs from the list does not, and its packages are still examined.
  if (!manifest)
    return {std::string(kManifestName) + ": missing or unreadable"};
  if (manifest->size != signedManifest->size || manifest->sha256 != signedManifest->sha256)
    problems.push_back("Update.ini: its size or SHA-256 is not the one Update.sig gives");

  const auto tasks = ReadPreviousManifest(manifestPath);
  for (const auto& [target, task] : tasks ? *tasks : std::map<std::wstring, PreviousTask>()) {
    // The package name is the target's name with ".acm" added. Further down the last four
    // characters are cut off again to find the listed content: "readme.txt.acm" gives
    // "readme.txt".
    const std::wstring package = PackageNameOf(target);
    const std::string name = platform::WideToUtf8(package);
    const SignedFile* entry = list.Find(name);
    const std::optional<FileDigest> digest = DigestOfFile(folder + L"/" + package);
    std::string problem;
    // The package's own digest must match before EntryProblem opens it, so only archives whose
    // bytes are the signed ones are parsed and unpacked.
    if (!entry)
      problem = "is not listed in Update.sig";
    else if (!digest)
      problem = "is missing";
    else if (digest->size != entry->size || digest->sha256 != entry->sha256)
      problem = "its size or SHA-256 is not the one Update.sig gives";
    else
      problem = EntryProblem(folder + L"/" + package,
                             static_cast<std::uint32_t>(std::wcstoul(task.crcText.c_str(), nullptr, 16)),
                             list.FindContent(platform::WideToUtf8(package.substr(0, package.size() - 4))));
    if (!problem.empty()) problems.push_back(name + ": " + problem);
  }
  for (std::string& problem : DeltaProblems(folder, list, tasks ? *tasks : std::map<std::wstring, PreviousTask>()))
    problems.push_back(std::move(problem));
  return problems;
}
