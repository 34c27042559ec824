/*
 * Compares each release file with its copy in every old build and writes a delta for each distinct
 * older content. A delta is kept and recorded only if it is small enough against the file's
 * package. Failures to write are collected as text, and the work goes on.
 */
#include "delta_packages.h"

#include <set>

#include "delta/delta_maker.h"
#include "engine/crc_ex.h"
#include "manifest_writer.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"

namespace {

// The updater downloads into NAME + ".tmp" (and keeps a resume tag NAME + ".tag").
constexpr std::size_t kMaxDeltaNameBytes = 255 - 4;

}  // namespace

bool CanMakeDeltas() { return true; }

std::vector<std::string> MakeDeltaPackages(const std::vector<ReleaseFile>& files, const DeltaJob& job,
                                           std::vector<delta::DeltaEntry>& made) {
  const CRC_Ex checksum;
  std::vector<std::string> problems;
  for (const ReleaseFile& file : files) {
    const std::wstring source = job.buildFolder + L"/" + file.relative;
    std::set<std::uint32_t> sources;  // one delta per distinct old file
    for (const std::wstring& oldBuild : job.oldBuilds) {
      const std::wstring oldPath = oldBuild + L"/" + file.relative;
      // A file that is new since that build has nothing to start from, which is no problem to
      // report.
      if (!platform::IsReadable(oldPath) || platform::IsDirectory(oldPath)) continue;
      const std::uint32_t oldCrc = checksum.FileCrc(oldPath);
      // insert reports false for a checksum already seen, so two old builds with the same copy
      // yield one delta.
      if (oldCrc == file.crc || !sources.insert(oldCrc).second) continue;
      const std::wstring name = delta::DeltaNameOf(file.name, oldCrc);
      if (platform::WideToUtf8(name).size() > kMaxDeltaNameBytes) continue;
      const std::wstring path = job.outFolder + L"/" + name;
      if (!delta::MakeDeltaFile(oldPath, source, path)) {
        problems.push_back(platform::WideToUtf8(file.relative) + ": no delta from " + platform::WideToUtf8(oldPath) +
                           " could be written");
        continue;
      }
      // An unknown size counts as the largest, so such a delta is dropped below.
      const std::uint64_t size = platform::FileSize(path).value_or(UINT64_MAX);
      // With a package of 1001 bytes the limit is 500: a delta of 499 stays, one of 500 goes.
      if (size >= file.zipSize / 2) {
        platform::DeleteFile(path);
        continue;
      }
      made.push_back({oldCrc, file.crc, size, name, TargetPathOf(file)});
    }
  }
  return problems;
}
