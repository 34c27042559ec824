// Under Wine, CreateProcessW starts a Unix program but gives no handle to
// wait for it or end it: host_process.py runs the helper instead, ends it when
// a stop file appears, and reports its end through a status file.
#include "helper_process.h"

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/command_line.h"
#include "platform/text_convert.h"
#include "test_support.h"

namespace testsupport {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(10);
// The longest a helper lives when nobody stops it, as long as a test may take.
constexpr int kLifetimeSeconds = 300;

// Wine's own exports that map between its drives and Unix paths.
template <class Function>
Function WineExport(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

std::wstring DosPath(const std::string& unixPath) {
  using ToDos = wchar_t* (*)(const char*);
  static const ToDos toDos = WineExport<ToDos>("wine_get_dos_file_name");
  if (!toDos) throw std::runtime_error("the Python helpers of the tests need Wine");
  wchar_t* dos = toDos(unixPath.c_str());
  if (!dos) throw std::runtime_error("no Windows path for " + unixPath);
  std::wstring out = dos;
  HeapFree(GetProcessHeap(), 0, dos);
  return out;
}

// Starts host_process.py with `python3 args...`; its end is reported in `statusFile`.
void Launch(std::vector<std::string> args, const std::string& statusFile, const std::string& stopFile) {
  args.insert(args.begin(), {LMU_HOST_PROCESS_SCRIPT, HostPath(statusFile), HostPath(stopFile),
                             std::to_string(kLifetimeSeconds), LMU_HOST_PYTHON});
  std::wstring python = DosPath(LMU_HOST_PYTHON);
  std::wstring commandLine = platform::QuotedArgument(python);
  for (const std::string& a : args) commandLine += L" " + platform::QuotedArgument(platform::Utf8ToWide(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(python.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    throw std::runtime_error("cannot start " + args[5] + ": error " + std::to_string(GetLastError()));
  // Whatever Wine hands back for a Unix program cannot be waited for.
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
}

// The helper's exit status once `statusFile` tells it, or nothing before `end`.
std::optional<int> WaitForStatus(const std::string& statusFile, std::chrono::steady_clock::time_point end) {
  while (std::chrono::steady_clock::now() < end) {
    if (auto text = ReadFile(statusFile)) return std::stoi(*text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// A fresh name beside `beside`.
std::string Sibling(const std::string& beside, const std::string& name) {
  static int serial = 0;
  return beside + ".helper" + std::to_string(++serial) + "." + name;
}

}  // namespace

std::string HostPath(const std::string& path) {
  using ToUnix = char* (*)(const wchar_t*);
  static const ToUnix toUnix = WineExport<ToUnix>("wine_get_unix_file_name");
  if (!toUnix) throw std::runtime_error("the Python helpers of the tests need Wine");
  char* unixPath = toUnix(platform::Utf8ToWide(path).c_str());
  if (!unixPath) throw std::runtime_error("no Unix path for " + path);
  std::string out = unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  return out;
}

int RunHelper(const std::vector<std::string>& args, std::chrono::seconds limit) {
  TempDir state;
  const std::string status = state.Path("status"), stop = state.Path("stop");
  Launch(args, status, stop);
  if (auto code = WaitForStatus(status, std::chrono::steady_clock::now() + limit)) return *code;
  WriteFile(stop, "");
  WaitForStatus(status, std::chrono::steady_clock::now() + kStopLimit);
  return -1;
}

int HelperProcess::Start(const std::vector<std::string>& args, const std::string& portFile) {
  statusFile_ = Sibling(portFile, "status");
  stopFile_ = Sibling(portFile, "stop");
  Launch(args, statusFile_, stopFile_);
  auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (true) {
    if (auto text = ReadFile(portFile); text && !text->empty()) return std::stoi(*text);
    std::optional<std::string> status = ReadFile(statusFile_);
    if (status || std::chrono::steady_clock::now() > end) {
      Stop();
      throw std::runtime_error("cannot start " + args.front() + (status ? ": it ended with " + *status : ": no port"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void HelperProcess::Stop() {
  if (stopFile_.empty()) return;
  WriteFile(stopFile_, "");
  WaitForStatus(statusFile_, std::chrono::steady_clock::now() + kStopLimit);
  stopFile_.clear();
}

}  // namespace testsupport
