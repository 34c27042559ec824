/*
 * Takes the arguments from the Unicode command line, as argv may lose characters, and leaves out
 * the program's name.
 */
#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace platform {

std::vector<std::wstring> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return {};
  std::vector<std::wstring> args(words + (count > 0 ? 1 : 0), words + count);
  LocalFree(words);
  return args;
}

}  // namespace platform
