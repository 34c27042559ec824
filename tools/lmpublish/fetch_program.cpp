/*
 * Runs the separate download program from this program's own folder, passing the address and the
 * target folder as arguments.
 */
#include "fetch_program.h"

#include "platform/command_line.h"
#include "platform/folders.h"
#include "platform/path_separator.h"
#include "platform/program_start.h"

namespace {

constexpr wchar_t kFetchProgram[] = L"lmpublish-fetch";

}  // namespace

bool RunReleaseFetch(const std::wstring& baseUrl, const std::wstring& folder) {
  const std::wstring programFolder = platform::ProgramFolder();
  if (programFolder.empty()) return false;
  platform::StartRequest request;
  request.verb = L"open";
  request.file = programFolder + platform::kPathSeparatorText + kFetchProgram + platform::kProgramSuffix;
  request.parameters = platform::JoinCommandLine({baseUrl, folder});
  request.wait = true;
  const std::optional<int> pid = platform::StartProgram(request);
  // True means only that the program was started; its exit status is not looked at here.
  return pid && *pid != 0;
}
