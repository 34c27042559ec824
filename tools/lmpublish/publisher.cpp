#include "publisher.h"

#include <chrono>
#include <map>

#include "build_folder_walk.h"
#include "manifest_writer.h"
#include "package_maker.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"
#include "previous_manifest.h"
#include "release_checks.h"
#include "release_signing.h"
#include "secret_key_file.h"

namespace {

PublishResult Refuse(std::vector<std::string> problems) {
  PublishResult result;
  result.exitCode = kPublishRefused;
  result.problems = std::move(problems);
  return result;
}

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

std::int64_t UnixTimeNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

PublishResult Publish(const PublishOptions& options, const std::function<void(std::size_t, std::size_t)>& progress) {
  if (!platform::IsDirectory(options.buildFolder + L"/."))  // "/." follows a link
    return Refuse({Utf8(options.buildFolder) + ": not a folder"});
  if (FolderIsInside(options.outFolder, options.buildFolder))
    return Refuse({Utf8(options.outFolder) + ": the output folder lies inside the build folder"});

  std::wstring failedFolder;
  auto listed = WalkBuildFolder(options.buildFolder, options.excludes, failedFolder);
  if (!listed) return Refuse({Utf8(failedFolder) + ": cannot be listed"});
  std::vector<ReleaseFile>& files = *listed;

  std::vector<std::string> problems = CheckReleaseFiles(files);
  for (std::string& problem : AssignActions(files, options)) problems.push_back(std::move(problem));

  std::map<std::wstring, PreviousTask> previous;
  if (options.previousManifest) {
    auto read = ReadPreviousManifest(*options.previousManifest);
    if (!read)
      problems.push_back(Utf8(*options.previousManifest) + ": the previous manifest cannot be read");
    else
      previous = std::move(*read);
  }
  std::optional<crypto::Ed25519SecretKey> key;
  std::optional<ReleaseList> previousList;
  if (options.secretKeyFile) {
    std::string problem;
    key = ReadSecretKeyFile(*options.secretKeyFile, problem);
    if (key && options.previousManifest)
      previousList = ReadPreviousReleaseList(*options.previousManifest, key->publicKey, problem);
    if (!problem.empty()) problems.push_back(problem);
  }
  if (!problems.empty()) return Refuse(std::move(problems));

  if (!platform::CreateFolderChain(options.outFolder))
    return Refuse({Utf8(options.outFolder) + ": cannot be created"});

  PackJob job{options.buildFolder, options.outFolder, nullptr, key.has_value(), progress};
  job.needsPackage = [&](const ReleaseFile& file) {
    if (!options.previousManifest) return true;
    auto it = previous.find(TargetPathOf(file));
    return it == previous.end() || it->second.crcText != CrcText(file.crc);
  };
  problems = MakePackages(files, job);
  if (!problems.empty()) return Refuse(std::move(problems));

  PublishResult result;
  result.files = files.size();
  for (ReleaseFile& file : files) {
    if (file.packed)
      ++result.packages;
    else
      file.zipSize = previous.at(TargetPathOf(file)).zipSize;
  }
  const std::string manifest = ManifestText(files);
  if (!WriteFileAtomically(options.outFolder + L"/Update.ini", manifest))
    return Refuse({Utf8(options.outFolder) + "/Update.ini: cannot be written"});
  if (key) {
    const std::int64_t now = UnixTimeNow();
    SigningRequest request{&*key, options.serial.value_or(static_cast<std::uint64_t>(now)),
                           now + kSecondsPerDay * options.expiresDays.value_or(kDefaultExpiryDays),
                           previousList ? &*previousList : nullptr};
    problems = WriteReleaseSignature(options.outFolder, manifest, files, request);
    if (!problems.empty()) return Refuse(std::move(problems));
  }
  return result;
}
