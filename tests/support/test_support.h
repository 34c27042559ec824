// Small helpers shared by the unit tests: temporary folders, files, environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/file.h"

namespace testsupport {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// A fresh folder below $TMPDIR (or /tmp; the user's temporary folder on
// Windows), removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::wstring wpath() const;
  // `relative` separates its names with '/'; the result uses the system's separator.
  std::string Path(const std::string& relative) const;
  std::wstring WPath(const std::string& relative) const;

 private:
  std::string path_;
};

// A UTF-8 path for the standard library, whatever the system's code page.
std::filesystem::path FsPath(const std::string& utf8);

void WriteFile(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadFile(const std::string& path);
std::wstring W(const std::string& utf8);

// Both ends of an anonymous pipe: a handle that cannot seek.
struct Pipe {
  platform::File reader;
  platform::File writer;
};
Pipe MakePipe();

// Starts a copy of sleep(1) (a sleeping helper on Windows) named `name` in `folder` (its image name is then
// `name`), waits until it runs, and gives its process id.
int StartNamedProcess(const std::string& folder, const std::string& name);
// Kills and reaps a process started by StartNamedProcess.
void StopProcess(int pid);
// Whether a process started by StartNamedProcess still runs.
bool ProcessRunning(int pid);
int CurrentProcessId();
// Puts a program named `name` into `folder` that, once started, writes its
// working folder (on Windows followed by its arguments), one a line, to the
// file `started` in that working folder (whole, by a rename).
void WriteWorkingFolderRecorder(const std::string& folder, const std::string& name);
// What the system adds to a program's name to make its file name.
#ifdef _WIN32
inline constexpr const wchar_t* kProgramSuffix = L".exe";
#else
inline constexpr const wchar_t* kProgramSuffix = L"";
#endif

// While it lives, the updater's signals to `pid` are refused (EPERM), as if
// the process belonged to another user; the test itself still ends it.
class UnkillableProcess {
 public:
  explicit UnkillableProcess(int pid);
  ~UnkillableProcess();
  UnkillableProcess(const UnkillableProcess&) = delete;
  UnkillableProcess& operator=(const UnkillableProcess&) = delete;
};

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testsupport
