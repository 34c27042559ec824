// Small helpers shared by the unit tests: temporary folders, files, environment.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

// A fresh folder below $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::wstring wpath() const;
  std::string Path(const std::string& relative) const { return path_ + "/" + relative; }
  std::wstring WPath(const std::string& relative) const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadFile(const std::string& path);
std::wstring W(const std::string& utf8);

// Starts a copy of sleep(1) named `name` in `folder` (its image name is then
// `name`), waits until it runs, and gives its process id.
int StartNamedProcess(const std::string& folder, const std::string& name);
// Kills and reaps a process started by StartNamedProcess.
void StopProcess(int pid);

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
