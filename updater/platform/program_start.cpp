/*
 * Starts programs with posix_spawn and searches $PATH. StartProgram runs an executable file
 * directly and hands any other existing file to the xdg-open that FindOnPath finds. Both ways go
 * through Spawn and then StartedProgram, which waits if the request asks for it. Text is converted
 * to UTF-8 before it reaches the system calls.
 */
#include "platform/program_start.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/text_convert.h"

extern char** environ;

namespace platform {
namespace {

// The regular-file test matters because a folder usually has its execute bits set too and would
// pass access alone.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// `args` includes the program's own name as its first element. The argv array only points into
// those strings, so they must stay unchanged until posix_spawn returns.
std::optional<int> Spawn(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The folder change happens in the child, so ours stays as it is; a folder that cannot be
  // entered makes the spawn fail.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // A started program lives on its own, as it would on Windows.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int r = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (r != 0) return std::nullopt;
  return static_cast<int>(pid);
}

void WaitForProgram(int pid) {
  int status;
  // A signal can interrupt the wait, which is then taken up again; any other error ends it. The
  // exit status is dropped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// After a wait the process has been reaped, so the returned id then says only that the program was
// started.
std::optional<int> StartedProgram(std::optional<int> pid, bool wait) {
  if (pid && wait) WaitForProgram(*pid);
  return pid;
}

}  // namespace

std::optional<int> StartProgram(const StartRequest& request) {
  if (request.file.empty()) return std::nullopt;
  std::string file = WideToUtf8(request.file);
  std::string directory = WideToUtf8(request.directory);
  if (IsExecutableFile(file)) {
    std::vector<std::string> args{file};
    for (const std::wstring& a : SplitCommandLine(request.parameters)) args.push_back(WideToUtf8(a));
    return StartedProgram(Spawn(file, args, directory), request.wait);
  }
  struct stat st;
  // A missing file is refused here; otherwise xdg-open would start and its process id would pass
  // for success.
  if (stat(file.c_str(), &st) != 0) return std::nullopt;
  std::optional<std::wstring> opener = FindOnPath(L"xdg-open");
  if (!opener) return std::nullopt;
  std::string program = WideToUtf8(*opener);
  // The opener gets just the file: the request's parameters are not passed on.
  return StartedProgram(Spawn(program, {program, file}, directory), request.wait);
}

std::wstring RegistrationProgram() { return FindOnPath(L"regsvr32.exe").value_or(L""); }

std::optional<std::wstring> FindOnPath(const std::wstring& name) {
  // A name with a slash is a path and not something to search for.
  if (name.empty() || name.find(L'/') != std::wstring::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::string file = WideToUtf8(name);
  size_t start = 0;
  // The last entry has no colon after it, so `end` becomes the size and `start` the size plus one,
  // which ends the loop. With "/a:/b", `start` goes 0, 3, 6.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // An empty entry would mean the current folder: never search there.
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate = folder + "/" + file;
      if (IsExecutableFile(candidate)) return Utf8ToWide(candidate);
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace platform
