#include "shell/windowed_run.h"

#include "shell/silent_run.h"

// A build without a window backend runs the windowed mode as the silent mode
// that waits, exit code included.
int RunWindowed(const std::wstring& source, const std::wstring& second, const std::wstring& baseFolder, int&,
                char**) {
  return RunSilently(source, second, baseFolder, L"false");
}
