/*
 * Turns a build folder into a release: it lists and checks the files, packs them, optionally makes
 * deltas, writes Update.ini and, with a secret key, signs the result. Problems in the input are
 * collected so that one run can report many of them, and nothing is written until that list is
 * empty. After that point the first failing step ends the run, and what earlier steps wrote stays
 * in the output folder. The file list is the shared state: packing completes its entries, and the
 * manifest and signature are built from them.
 */
#include "publisher.h"

#include <map>

#include "build_folder_walk.h"
#include "delta_packages.h"
#include "keys_file.h"
#include "manifest_writer.h"
#include "package_maker.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"
#include "previous_manifest.h"
#include "release/file_digest.h"
#include "release_checks.h"
#include "release_signing.h"
#include "secret_key_file.h"
#include "unix_time.h"

namespace {

// The counts stay 0 in a refusal, even when some packages were already written.
PublishResult Refuse(std::vector<std::string> problems) {
  PublishResult result;
  result.exitCode = kPublishRefused;
  result.problems = std::move(problems);
  return result;
}

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

}  // namespace

PublishResult Publish(const PublishOptions& options, const std::function<void(std::size_t, std::size_t)>& progress) {
  if (!platform::IsDirectory(options.buildFolder + L"/."))  // "/." follows a link
    return Refuse({Utf8(options.buildFolder) + ": not a folder"});
  // Otherwise a later run could list its own packages as files of the build.
  if (FolderIsInside(options.outFolder, options.buildFolder))
    return Refuse({Utf8(options.outFolder) + ": the output folder lies inside the build folder"});

  std::wstring failedFolder;
  auto listed = WalkBuildFolder(options.buildFolder, options.excludes, failedFolder);
  if (!listed) return Refuse({Utf8(failedFolder) + ": cannot be listed"});
  std::vector<ReleaseFile>& files = *listed;

  // From here to the check before the output folder is created, problems are added up instead of
  // returned.
  std::vector<std::string> problems = CheckReleaseFiles(files);
  for (std::string& problem : AssignActions(files, options)) problems.push_back(std::move(problem));

  // The previous release is named by its folder or by its Update.ini.
  std::optional<std::wstring> previousManifest = options.previousManifest;
  if (previousManifest && platform::IsDirectory(*previousManifest + L"/.")) *previousManifest += L"/Update.ini";
  std::map<std::wstring, PreviousTask> previous;
  if (previousManifest) {
    // On failure `previous` stays empty; the run goes on only to find further problems.
    auto read = ReadPreviousManifest(*previousManifest);
    if (!read)
      problems.push_back(Utf8(*previousManifest) + ": the previous manifest cannot be read");
    else
      previous = std::move(*read);
  }
  if (!options.deltaFrom.empty() && !CanMakeDeltas())
    problems.push_back("--delta-from: this lmpublish cannot make deltas: it was built without libdivsufsort");
  for (const std::wstring& oldBuild : options.deltaFrom)
    if (!platform::IsDirectory(oldBuild + L"/.")) problems.push_back(Utf8(oldBuild) + ": not a folder");
  std::optional<crypto::Ed25519SecretKey> key;
  std::optional<KeysFile> keys;
  std::optional<ReleaseList> previousList;
  // Fixed once, so the number compared with the previous release is the one that gets signed,
  // however long packing takes.
  const std::uint64_t serial = options.serial.value_or(static_cast<std::uint64_t>(UnixTimeNow()));
  if (options.secretKeyFile) {
    // One string serves two reads in turn: the previous list is read only if the key was, so a key
    // error is not overwritten. It is cleared before the keys file, or the first problem would be
    // reported twice.
    std::string problem;
    key = ReadSecretKeyFile(*options.secretKeyFile, problem);
    if (key && previousManifest)
      previousList = ReadPreviousReleaseList(*previousManifest, key->publicKey, problem);
    if (!problem.empty()) problems.push_back(problem);
    problem.clear();
    if (key && options.keysFile) keys = ReadKeysForSigning(*options.keysFile, key->publicKey, UnixTimeNow(), problem);
    if (!problem.empty()) problems.push_back(problem);
    // Clients refuse a serial at or below the one they accepted for another list.
    if (previousList && serial <= previousList->serial)
      problems.push_back("--serial " + std::to_string(serial) + ": not above the previous release's serial " +
                         std::to_string(previousList->serial));
  }
  // Last exit that leaves the disk untouched.
  if (!problems.empty()) return Refuse(std::move(problems));

  if (!platform::CreateFolderChain(options.outFolder))
    return Refuse({Utf8(options.outFolder) + ": cannot be created"});

  // The job's callback captures locals by reference, so it must not outlive this call.
  PackJob job{options.buildFolder, options.outFolder, nullptr, key.has_value(), progress};
  job.needsPackage = [&](const ReleaseFile& file) {
    if (!previousManifest) return true;
    auto it = previous.find(TargetPathOf(file));
    // A new path or a changed CRC always needs a package.
    if (it == previous.end() || it->second.crcText != CrcText(file.crc)) return true;
    // The same CRC-32 is not the same file: a signed release lists the content.
    const SignedFile* content = previousList ? previousList->FindContent(Utf8(file.name)) : nullptr;
    // Without a previous signed list the equal CRC settles it and the old package is kept. With
    // one, the size and SHA-256 must match too, and a file missing from the list is packed again.
    return previousList && (!content || content->size != file.size || content->sha256 != file.contentSha256);
  };
  problems = MakePackages(files, job);
  if (!problems.empty()) return Refuse(std::move(problems));

  PublishResult result;
  result.files = files.size();
  // A file that was not packed must have an entry in `previous`, since needsPackage declines only
  // after finding one; `at` relies on that. The sizes must be complete before the manifest text is
  // made.
  for (ReleaseFile& file : files) {
    if (file.packed)
      ++result.packages;
    else
      file.zipSize = previous.at(TargetPathOf(file)).zipSize;
  }
  std::vector<delta::DeltaEntry> deltas;
  if (!options.deltaFrom.empty()) {
    problems = MakeDeltaPackages(files, {options.buildFolder, options.outFolder, options.deltaFrom}, deltas);
    if (!problems.empty()) return Refuse(std::move(problems));
    // The list is written even when no delta was made, as long as --delta-from was given.
    if (!WriteFileAtomically(options.outFolder + L"/" + platform::Utf8ToWide(delta::kDeltaListName),
                             delta::DeltaListText(deltas)))
      return Refuse({Utf8(options.outFolder) + "/" + delta::kDeltaListName + ": cannot be written"});
    result.deltas = deltas.size();
  }
  const std::string manifest = ManifestText(files);
  // Comes after packages and deltas, so a failure in those steps leaves no new manifest naming
  // them.
  if (!WriteFileAtomically(options.outFolder + L"/Update.ini", manifest))
    return Refuse({Utf8(options.outFolder) + "/Update.ini: cannot be written"});
  if (key) {
    // The clock is read again, so the lifetime counts from signing and not from the start of
    // packing. The default of 30 days adds 30 * 86400 = 2592000 seconds; the product is 64-bit, as
    // 36500 days would not fit in a signed 32-bit number.
    const std::int64_t now = UnixTimeNow();
    // The request only points at the key and the previous list; both locals outlive the call that
    // uses it.
    SigningRequest request{&*key, serial,
                           now + kSecondsPerDay * options.expiresDays.value_or(kDefaultExpiryDays),
                           options.rollout.value_or(kFullRollout), previousList ? &*previousList : nullptr, {},
                           std::nullopt};
    if (keys) {
      if (!WriteFileAtomically(options.outFolder + L"/" + platform::Utf8ToWide(kKeysName), keys->text))
        return Refuse({Utf8(options.outFolder) + "/" + kKeysName + ": cannot be written"});
      request.keys = ReferenceOf(*keys);
    }
    // The delta list and its deltas are digested from the files on disk, so the signature covers
    // what was really written.
    if (!options.deltaFrom.empty()) {
      std::vector<std::string> signedNames = {delta::kDeltaListName};
      for (const delta::DeltaEntry& entry : deltas) signedNames.push_back(Utf8(entry.name));
      for (const std::string& name : signedNames) {
        const std::optional<FileDigest> digest = DigestOfFile(options.outFolder + L"/" + platform::Utf8ToWide(name));
        if (!digest) return Refuse({Utf8(options.outFolder) + "/" + name + ": cannot be read back"});
        request.besidePackages.push_back({name, digest->size, digest->sha256});
      }
    }
    problems = WriteReleaseSignature(options.outFolder, manifest, files, request);
    if (!problems.empty()) return Refuse(std::move(problems));
  }
  return result;
}
