// Finding, ending and starting the chat client.
#pragma once

#include <string>

// The running client's image name, as matched (upper case).
inline constexpr wchar_t kClientImageName[] = L"LUMORA(X32).EXE";
// What the close-the-client prompt lists for it.
inline constexpr wchar_t kClientDisplayEntry[] = L"\"Lumora lumora(x32).exe\" ";
// The client's launcher in the installation folder.
inline constexpr wchar_t kClientLauncher[] = L"lumora.exe";

// The display entry when a client process runs, else the empty text.
std::wstring FindClientProcesses();
bool IsClientRunning();
// Ends every client process ("taskkill /f /im lumora(x32).exe") and waits for it.
void TerminateClientProcesses();
// Starts the launcher in the installation folder; the outcome is not reported.
void LaunchClient(const std::wstring& installFolder);
