/*
 * Converts each argument after the first from UTF-8 to wide text; an argc of 0 or 1 gives an empty
 * list.
 */
#include "platform/program_arguments.h"

#include "platform/text_convert.h"

namespace platform {

std::vector<std::wstring> ProgramArguments(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8ToWide(argv[i]));
  return args;
}

}  // namespace platform
