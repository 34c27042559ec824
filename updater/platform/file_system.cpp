/*
 * Carries out file and folder operations through POSIX calls, turning wide paths into UTF-8 on the
 * way in and names back on the way out. Failures come back as false, an empty optional or empty
 * text, and no state is kept between calls. To replace a file durably, call SyncFile on the new
 * one, then RenameFile, then SyncFolder on its folder.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/file.h"
#include "platform/text_convert.h"

namespace platform {
namespace {

std::string Native(const std::wstring& path) { return WideToUtf8(path); }

// A read-only descriptor is enough for fsync, also of a read-only file.
bool SyncPath(const std::wstring& path, int flags) {
  int fd;
  do {
    fd = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

}  // namespace

bool PathExists(const std::wstring& path) {
  struct stat st;
  return !path.empty() && lstat(Native(path).c_str(), &st) == 0;
}

bool IsDirectory(const std::wstring& path) {
  struct stat st;
  return lstat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadable(const std::wstring& path) {
  return !path.empty() && access(Native(path).c_str(), R_OK) == 0;
}

bool DeleteFile(const std::wstring& path) { return unlink(Native(path).c_str()) == 0; }

// A file in use can be deleted at once here.
bool DeleteAtRestart(const std::wstring&) { return false; }

bool RemoveFolder(const std::wstring& path) { return rmdir(Native(path).c_str()) == 0; }

bool CreateFolder(const std::wstring& path) {
  return !path.empty() && mkdir(Native(path).c_str(), 0755) == 0;
}

bool CreateFolderChain(const std::wstring& path) {
  if (path.empty()) return false;
  std::string native = Native(path);
  // The search starts at 1 to skip the leading slash of an absolute path. For "/a/b" the loop
  // makes "/a" and the call after it makes "/a/b".
  for (size_t pos = native.find('/', 1); pos != std::string::npos; pos = native.find('/', pos + 1)) {
    std::string part = native.substr(0, pos);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(native.c_str(), 0755) != 0 && errno != EEXIST) return false;
  // EEXIST is also what mkdir reports when a plain file has the name, so the result is checked
  // here. stat follows links, so a link to a folder counts, unlike in IsDirectory.
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RenameFile(const std::wstring& from, const std::wstring& to) {
  // Both paths must lie on the same file system; rename does not copy across.
  return std::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

bool SyncFile(const std::wstring& path) { return SyncPath(path, 0); }

bool SyncFolder(const std::wstring& path) { return SyncPath(path, O_DIRECTORY); }

std::optional<std::uint64_t> FileSize(const std::wstring& path) {
  struct stat st;
  // Follows links, so this is the size of the target, while PathExists looks at the link itself.
  if (stat(Native(path).c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::wstring> CreateTemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lmupdate-XXXXXX";
  // mkdtemp replaces the six X in place, so afterwards pattern holds the real name. The folder is
  // open to its owner only.
  if (!mkdtemp(pattern.data())) return std::nullopt;
  return Utf8ToWide(pattern);
}

bool MakeWritable(const std::wstring& path) {
  std::string native = Native(path);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return true;  // links carry no permissions of their own
  // Only the owner's write bit is added; the other permissions stay as they were.
  return chmod(native.c_str(), st.st_mode | S_IWUSR) == 0;
}

bool MakeReadOnly(const std::wstring& path) {
  std::string native = Native(path);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return true;
  // For example, 0664 becomes 0444.
  return chmod(native.c_str(), st.st_mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH}) == 0;
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::wstring& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(Native(path).c_str()), closedir);
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  int dfd = dirfd(dir.get());
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared here and after each entry, because the calls in the loop body may set it.
  errno = 0;
  while (dirent* e = readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = Utf8ToWide(name);
    struct stat st;
    // An entry that cannot be examined, perhaps deleted meanwhile, is still listed, as a
    // non-folder of size 0.
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    entries.push_back(std::move(entry));
    errno = 0;
  }
  // A listing that broke off is dropped whole, so callers do not take a part for everything.
  if (errno != 0) return std::nullopt;
  return entries;
}

std::wstring CurrentFolder() {
  // Given a null buffer, getcwd allocates one of the needed size, which must be released with
  // free.
  std::unique_ptr<char, void (*)(void*)> cwd(getcwd(nullptr, 0), std::free);
  return cwd ? Utf8ToWide(cwd.get()) : std::wstring();
}

}  // namespace platform
