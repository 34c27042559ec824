// Start-up of LMUpdate: one copy only, the three arguments, the per-user
// folders, then the progress window or a silent run.
#pragma once

#include <string>
#include <vector>

class CQuillonUpdateApp {
 public:
  // `args` are the command-line arguments after the program path. Gives the
  // process's exit code: 0, except in mode "false", where it is the run's
  // status (0 to 4) so that scripts can act on it.
  int InitInstance(int argc, char** argv, const std::vector<std::wstring>& args);
};

inline constexpr wchar_t kInstanceMutexName[] = L"QUILLON_AUTO_UPDATE_PRODUCTS";
