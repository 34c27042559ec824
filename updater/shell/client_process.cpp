/*
 * Looks for the client by searching the upper-cased image names of the listed processes, ends it
 * by its image name and starts it again through the launcher.
 */
#include "shell/client_process.h"

#include "platform/ascii_case.h"
#include "platform/processes.h"
#include "platform/program_start.h"

namespace {

// How long the terminate command waits for the killed processes to go.
constexpr unsigned kTerminateWaitMs = 5000;

}  // namespace

std::wstring FindClientProcesses() {
  std::wstring all;
  // The blank after each name keeps the end of one and the start of the next from forming a match
  // together.
  for (const platform::ProcessEntry& p : platform::ListProcesses()) all += platform::AsciiUpperText(p.imageName) + L" ";
  return all.find(kClientImageName) != std::wstring::npos ? kClientDisplayEntry : L"";
}

bool IsClientRunning() {
  for (const platform::ProcessEntry& p : platform::ListProcesses())
    if (platform::AsciiUpperText(p.imageName).find(kClientImageName) != std::wstring::npos) return true;
  return false;
}

void TerminateClientProcesses() {
  platform::KillProcessesByImageName(L"lumora(x32).exe", kTerminateWaitMs);
}

void LaunchClient(const std::wstring& installFolder) {
  platform::StartRequest request;
  request.verb = platform::ChooseVerb(platform::GetOsVersion(), true);
  request.file = installFolder + L"/" + kClientLauncher;
  // The launcher gets the installation as its working folder instead of the updater's own.
  request.directory = installFolder;
  platform::StartProgram(request);
}
