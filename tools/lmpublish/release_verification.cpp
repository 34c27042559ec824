#include "release_verification.h"

#include <chrono>
#include <cstdio>
#include <cwchar>

#include "archive/zip_handle.h"
#include "platform/file_system.h"
#include "platform/folder_walk.h"
#include "platform/text_convert.h"
#include "previous_manifest.h"
#include "publish_options.h"
#include "release/file_digest.h"
#include "release/release_signature.h"

namespace {

constexpr std::int64_t kExpiryWarningDays = 7;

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
  const bool same = zip::ExtractEntry(archive, 0, target.c_str(), 0, ZipSourceKind::FileName) == ZipResult::Ok &&
                    IsListedDigest(DigestOfFile(target), content);
  platform::RemoveFolderTree(*scratch);
  return same;
}

// The package's problem with its single entry, or empty.
std::string EntryProblem(const std::wstring& package, std::uint32_t manifestCrc, const SignedFile* content) {
  zip::Handle archive = zip::Open(package.c_str(), 0, ZipSourceKind::FileName);
  if (!archive) return "is not a readable ZIP archive";
  ZipEntryInfo whole;
  ZipEntryFormat format;
  std::string problem;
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
  zip::Close(archive);
  return problem;
}

}  // namespace

ReadReleaseResult ReadReleaseFolderList(const std::wstring& folder, const crypto::Ed25519PublicKey& key) {
  const std::optional<std::string> text =
      platform::ReadSmallFile(folder + L"/" + platform::Utf8ToWide(kReleaseSignatureName), kMaxReleaseSignatureSize);
  if (!text) return {std::nullopt, std::string(kReleaseSignatureName) + ": missing or unreadable"};
  return ReadSignedRelease(*text, key);
}

std::vector<std::string> VerifyReleaseFolder(const std::wstring& folder, const crypto::Ed25519PublicKey& key,
                                             std::int64_t now, std::string* warning) {
  const ReadReleaseResult read = ReadReleaseFolderList(folder, key);
  if (!read.list) return {read.problem};
  const ReleaseList& list = *read.list;
  std::vector<std::string> problems;
  if (now >= list.expires)
    problems.push_back("Update.sig: the release expired at " + UtcText(list.expires));
  else if (warning && list.expires - now <= kExpiryWarningDays * kSecondsPerDay)
    *warning = "Update.sig: the release expires at " + UtcText(list.expires) + ", within " +
               std::to_string(kExpiryWarningDays) + " days (lmpublish resign renews it)";
  for (std::string& problem : CheckFolderAgainstList(folder, list)) problems.push_back(std::move(problem));
  return problems;
}

std::vector<std::string> CheckFolderAgainstList(const std::wstring& folder, const ReleaseList& list) {
  std::vector<std::string> problems;
  const std::wstring manifestPath = folder + L"/" + platform::Utf8ToWide(kManifestName);
  const std::optional<FileDigest> manifest = DigestOfFile(manifestPath);
  const SignedFile* signedManifest = list.Find(kManifestName);
  if (!manifest)
    return {std::string(kManifestName) + ": missing or unreadable"};
  if (manifest->size != signedManifest->size || manifest->sha256 != signedManifest->sha256)
    problems.push_back("Update.ini: its size or SHA-256 is not the one Update.sig gives");

  const auto tasks = ReadPreviousManifest(manifestPath);
  for (const auto& [target, task] : tasks ? *tasks : std::map<std::wstring, PreviousTask>()) {
    const std::wstring package = PackageNameOf(target);
    const std::string name = platform::WideToUtf8(package);
    const SignedFile* entry = list.Find(name);
    const std::optional<FileDigest> digest = DigestOfFile(folder + L"/" + package);
    std::string problem;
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
  return problems;
}
