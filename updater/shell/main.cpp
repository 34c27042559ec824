// LMUpdate SOURCE SECOND MODE
//   SOURCE  the update server's base URL, or "&&" and the path of a local manifest
//   SECOND  unused
//   MODE    "true": progress window; "false": silent, waits, exit code = the
//           run's status (0 ok, 1 manifest, 2 download, 3 unpack, 4 copy);
//           anything else: silent, returns as soon as the run has started
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/text_convert.h"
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
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("LMUpdate " LMU_VERSION "\n", stderr);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stderr);
    return 0;
  }
  // Scripts that pass too few or too many arguments still get the run they
  // always got: missing ones are empty, extra ones ignored.
  if (argc != 4) std::fputs(kUsage, stderr);
  std::vector<std::wstring> args;
  for (int i = 1; i < argc && i <= 3; ++i) args.push_back(platform::Utf8ToWide(argv[i]));
  CQuillonUpdateApp app;
  return app.InitInstance(argc, argv, args);
}
