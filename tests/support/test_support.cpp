/*
 * Holds the file, path and text helpers the tests share, a temporary folder that removes itself,
 * and a way to make one process refuse to end. Paths travel as UTF-8 strings and pass through
 * FsPath before they reach the standard library. UnkillableProcess swaps the platform's process
 * ender for one that reads two file-level variables, so only one such object may exist at a time.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/processes.h"
#include "platform/processes.h"
#include "platform/text_convert.h"

namespace testsupport {

TempDir::~TempDir() {
  // Calls given `ec` report failure there instead of throwing out of the destructor.
  std::error_code ec;
  const std::filesystem::path root = FsPath(path_);
  // Tests make files read-only; give write access back so that everything goes.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // permissions follows links, so a link could change a file outside the folder. A directory
    // gets its rights back before the walk descends into it.
    if (!it->is_symlink())
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(root, ec);
}

std::wstring TempDir::wpath() const { return W(path_); }

std::string TempDir::Path(const std::string& relative) const {
  std::string native = relative;
  std::replace(native.begin(), native.end(), '/', kSeparator);
  return path_ + kSeparator + native;
}

std::wstring TempDir::WPath(const std::string& relative) const { return W(Path(relative)); }

std::filesystem::path FsPath(const std::string& utf8) {
  // char8_t text is always read as UTF-8, whereas a plain std::string would be taken in the
  // platform's narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends up here too, as write does nothing on a failed stream.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // For an empty file this sets failbit on `s`, yet str() still gives "", which stays distinct
  // from nullopt.
  s << in.rdbuf();
  return s.str();
}

std::wstring W(const std::string& utf8) { return platform::Utf8ToWide(utf8); }

namespace {

std::atomic<int> unkillablePid{0};
platform::ProcessEnder realEnder = nullptr;

// The protected id yields false without reaching the real ender; other ids are passed on.
bool RefusingEnder(int pid) { return pid != unkillablePid && realEnder(pid); }

}  // namespace

UnkillableProcess::UnkillableProcess(int pid) {
  unkillablePid = pid;
  realEnder = platform::ReplaceProcessEnder(RefusingEnder);
}

UnkillableProcess::~UnkillableProcess() {
  // The real ender goes back first, so the id stays protected for as long as RefusingEnder is
  // installed.
  platform::ReplaceProcessEnder(realEnder);
  unkillablePid = 0;
}

}  // namespace testsupport
