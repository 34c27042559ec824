// Finding, ending and starting the chat client.
#pragma once

#include <string>
#include <vector>

#include "platform/processes.h"

// The running client's image name: a process of this session named so (in
// any letter case on Windows, as its file systems compare names) is the client.
inline constexpr wchar_t kClientImageName[] = L"lumora(x32).exe";
// What the close-the-client prompt lists for it.
inline constexpr wchar_t kClientDisplayEntry[] = L"\"Lumora lumora(x32).exe\" ";
// The client's launcher in the installation folder.
inline constexpr wchar_t kClientLauncher[] = L"lumora.exe";

// The client processes of this session, in process id order.
std::vector<platform::ProcessEntry> ClientProcesses();
// "lumora(x32).exe (process 1234), ..." for the log.
std::wstring DescribeProcesses(const std::vector<platform::ProcessEntry>& processes);
// The display entry when a client process runs, else the empty text.
std::wstring FindClientProcesses();
// When one runs, the log's cause line says which.
bool IsClientRunning();
// Ends every client process of this session and waits for it.
void TerminateClientProcesses();
// Starts the launcher in the installation folder; the outcome is not reported.
void LaunchClient(const std::wstring& installFolder);
