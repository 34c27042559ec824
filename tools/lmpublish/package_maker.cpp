/*
 * Checksums the files of a release and compresses those that need a package, on several threads at
 * once. MakePackages hands the list to a Packer, whose workers draw the next file from a shared
 * counter and write the results straight into that file's entry. Problems and progress are shared
 * between the workers and go through one mutex.
 */
#include "package_maker.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "access_time.h"
#include "archive/cnk_zip.h"
#include "engine/crc_ex.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"
#include "release/file_digest.h"

namespace {

struct ZipDeleter {
  void operator()(CCNKZip* zip) const { ReleaseZipObject(zip); }
};

class Packer {
 public:
  Packer(std::vector<ReleaseFile>& files, const PackJob& job) : files_(files), job_(job) {
    // Largest first, so that no core is left with a big file at the end.
    order_.resize(files.size());
    // Sorts indexes and not the files, so the caller's list keeps its order.
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });
  }

  std::vector<std::string> Run() {
    // hardware_concurrency may return 0, hence the lower bound of 1. The calling thread works too:
    // 8 cores and 3 files give a count of 3, so two threads are started.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::min(cores, std::max<std::size_t>(files_.size(), 1));
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < count; ++i) workers.emplace_back([this] { Work(); });
    Work();
    for (std::thread& worker : workers) worker.join();
    // Workers finish in no fixed order; sorting makes the report the same from run to run.
    std::sort(problems_.begin(), problems_.end());
    return problems_;
  }

 private:
  void Work() {
    // Each worker has its own zip object, so no compressor is shared between threads.
    std::unique_ptr<CCNKZip, ZipDeleter> zip(CreateZipObject());
    const CRC_Ex checksum;
    // The atomic counter gives each index to one worker only, which is why the file's entry can be
    // filled without the lock.
    for (std::size_t next; (next = next_++) < order_.size();) {
      ReleaseFile& file = files_[order_[next]];
      const std::string problem = zip ? Pack(*zip, checksum, file) : "out of memory";
      std::lock_guard<std::mutex> lock(mutex_);
      if (!problem.empty()) problems_.push_back(platform::WideToUtf8(file.relative) + ": " + problem);
      if (job_.progress) job_.progress(++done_, files_.size());
    }
  }

  // The access time is settled before the package records it.
  std::string Pack(CCNKZip& zip, const CRC_Ex& checksum, ReleaseFile& file) const {
    const std::wstring source = job_.buildFolder + L"/" + file.relative;
    if (!platform::IsReadable(source)) return "cannot be read";
    // "/." can be resolved only below a folder, so this also finds a link that leads to one.
    if (platform::IsDirectory(source + L"/.")) return "is a link to a folder";
    file.crc = checksum.FileCrc(source);
    if (job_.hashPackages) {
      const std::optional<FileDigest> content = DigestOfFile(source);
      // A size other than the listed one means the file changed after it was listed, so it is
      // refused.
      if (!content || content->size != file.size) return "cannot be read";
      file.contentSha256 = content->sha256;
    }
    SettleAccessTime(source);
    if (!job_.needsPackage(file)) return "";
    const std::wstring package = job_.outFolder + L"/" + file.name + L".acm";
    const std::wstring partial = package + L".part";
    if (zip.Compress(partial.c_str(), source.c_str()) != 1) {
      platform::DeleteFile(partial);
      return "cannot be packed into " + platform::WideToUtf8(partial);
    }
    // The writer completes the header after the data, so the package is
    // hashed once it is whole, while it is still in the page cache.
    std::optional<FileDigest> digest;
    if (job_.hashPackages) digest = DigestOfFile(partial);
    const auto zipSize = platform::FileSize(partial);
    // The digest must cover exactly the bytes on disk before the package gets its final name.
    if (!zipSize || (job_.hashPackages && (!digest || digest->size != *zipSize)) ||
        !platform::RenameFile(partial, package)) {
      platform::DeleteFile(partial);
      return "cannot write " + platform::WideToUtf8(package);
    }
    if (digest) file.packageSha256 = digest->sha256;
    file.zipSize = *zipSize;
    // Set only after the rename, so a packed file has its package under the final name.
    file.packed = true;
    return "";
  }

  std::vector<ReleaseFile>& files_;
  const PackJob& job_;
  std::vector<std::size_t> order_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::size_t done_ = 0;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> MakePackages(std::vector<ReleaseFile>& files, const PackJob& job) {
  return Packer(files, job).Run();
}
