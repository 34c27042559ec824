// The Windows side of the test helpers.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "test_support.h"
#include "platform/text_convert.h"

namespace testsupport {
namespace {

// Environment names and values cross to the wide API here, so text outside the system's code page
// survives.
std::wstring WideName(const std::string& name) { return platform::Utf8ToWide(name); }

// The helpers are built beside the test programs.
std::filesystem::path Helper(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  // GetModuleFileNameW returns the buffer size when it had to cut the path, so MAX_PATH is refused
  // as well as 0.
  if (length == 0 || length >= MAX_PATH) throw std::runtime_error("cannot find the test program");
  return std::filesystem::path(std::wstring(self, length)).parent_path() / name;
}

}  // namespace

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  // A result above MAX_PATH is the size the call would have needed, not the length of a path in
  // base.
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // GetTempPathW ends its path with a backslash, so the name follows directly. CreateDirectoryW
    // fails on a folder that exists; the next attempt then adds one to the tick count for another
    // name.
    const std::wstring folder = std::wstring(base, length) + L"lmu-test-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(GetTickCount64() + attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      path_ = platform::WideToUtf8(folder);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

Pipe MakePipe() {
  HANDLE reader = nullptr, writer = nullptr;
  // Null security attributes keep child processes from inheriting either end.
  if (!CreatePipe(&reader, &writer, nullptr, 0)) throw std::runtime_error("CreatePipe failed");
  return Pipe{platform::File(reader), platform::File(writer)};
}

void WriteWorkingFolderRecorder(const std::string& folder, const std::string& name) {
  std::filesystem::copy_file(Helper(L"lmu_folder_recorder.exe"), FsPath(folder) / FsPath(name),
                             std::filesystem::copy_options::overwrite_existing);
}

int StartNamedProcess(const std::string& folder, const std::string& name) {
  const std::filesystem::path path = FsPath(folder) / FsPath(name);
  std::filesystem::copy_file(Helper(L"lmu_sleeper.exe"), path, std::filesystem::copy_options::overwrite_existing);
  // CreateProcessW may write into its command line, hence a mutable string. The quotes keep a path
  // with spaces one argument.
  std::wstring commandLine = L"\"" + path.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    throw std::runtime_error("cannot start " + name);
  // Closing these handles does not end the process; StopProcess and ProcessRunning open it again
  // by its id.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<int>(info.dwProcessId);
}

void StopProcess(int pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return;
  TerminateProcess(process, 1);
  // TerminateProcess only starts the end, so wait up to 10 seconds for it.
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

bool ProcessRunning(int pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return false;
  // A process handle is signalled once the process ends, so a zero wait that times out means it
  // still runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  const std::wstring wide = WideName(name_);
  // Saved before the variable changes; a variable that was not set leaves old_ empty.
  if (const wchar_t* old = _wgetenv(wide.c_str())) old_ = platform::WideToUtf8(old);
  // An empty value makes _wputenv_s remove the variable, which is how nullopt unsets it.
  _wputenv_s(wide.c_str(), value ? WideName(*value).c_str() : L"");
}

ScopedEnv::~ScopedEnv() { _wputenv_s(WideName(name_).c_str(), old_ ? WideName(*old_).c_str() : L""); }

}  // namespace testsupport
