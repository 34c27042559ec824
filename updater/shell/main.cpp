// LMUpdate SOURCE SECOND MODE
//   SOURCE  the update server's base URL, or "&&" and the path of a local manifest
//   SECOND  unused
//   MODE    "true": progress window; "false": silent, waits, exit code = the
//           run's status (0 ok, 1 manifest, 2 download, 3 unpack, 4 copy);
//           anything else: silent, returns as soon as the run has started
#include <cstdio>
#include <string>
#include <vector>

#include "platform/parent_console.h"
#include "platform/program_arguments.h"
#include "shell/quillon_update_app.h"

namespace {

constexpr char kUsage[] =
    "usage: LMUpdate SOURCE SECOND MODE\n"
    "  SOURCE  the update server's base URL, or \"&&\" and the path of a local Update.ini\n"
    "  SECOND  unused\n"
    "  MODE    \"true\": progress window; \"false\": silent, the exit code is the run's status;\n"
    "          anything else: silent, not waited for\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::wstring> args = platform::ProgramArguments(argc, argv);
  if (args.size() == 1 && (args[0] == L"--version" || args[0] == L"--help")) {
    platform::UseParentConsole();
    std::fputs(args[0] == L"--version" ? "LMUpdate " LMU_VERSION "\n" : kUsage, stderr);
    return 0;
  }
  // Scripts that pass too few or too many arguments still get the run they
  // always got: missing ones are empty, extra ones ignored.
  if (args.size() != 3) {
    platform::UseParentConsole();
    std::fputs(kUsage, stderr);
  }
  CQuillonUpdateApp app;
  return app.InitInstance(argc, argv, args);
}
