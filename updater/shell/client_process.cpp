#include "shell/client_process.h"

#include "log/log.h"
#include "log/outside_text.h"
#include "platform/file_name_case.h"
#include "platform/program_start.h"

namespace {

// How long the terminate command waits for the killed processes to go.
constexpr unsigned kTerminateWaitMs = 5000;

}  // namespace

// Another user's client on a terminal server is none of this run's business,
// nor is a program that merely holds the name (oldlumora(x32).exe).
std::vector<platform::ProcessEntry> ClientProcesses() {
  std::vector<platform::ProcessEntry> clients;
  for (platform::ProcessEntry& p : platform::ListProcesses())
    if (p.inThisSession && platform::SameFileName(p.imageName, kClientImageName)) clients.push_back(std::move(p));
  return clients;
}

std::wstring DescribeProcesses(const std::vector<platform::ProcessEntry>& processes) {
  std::wstring text;
  for (const platform::ProcessEntry& p : processes)
    text += (text.empty() ? L"" : L", ") + OutsideText(p.imageName) + L" (process " + std::to_wstring(p.pid) + L")";
  return text;
}

std::wstring FindClientProcesses() { return ClientProcesses().empty() ? L"" : kClientDisplayEntry; }

bool IsClientRunning() {
  const std::vector<platform::ProcessEntry> clients = ClientProcesses();
  if (clients.empty()) return false;
  LMU_LOG(L"cause: the client runs in this session: %s", DescribeProcesses(clients).c_str());
  return true;
}

void TerminateClientProcesses() { platform::KillProcessesByImageName(kClientImageName, kTerminateWaitMs); }

void LaunchClient(const std::wstring& installFolder) {
  platform::StartRequest request;
  request.verb = platform::ChooseVerb(platform::GetOsVersion(), true);
  request.file = installFolder + L"/" + kClientLauncher;
  // The launcher gets the installation as its working folder instead of the updater's own.
  request.directory = installFolder;
  platform::StartProgram(request);
}
