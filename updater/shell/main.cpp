// LMUpdate SOURCE SECOND MODE
//   SOURCE  the update server's base URL, or "&&" and the path of a local manifest
//   SECOND  unused
//   MODE    "true": progress window; "false": silent, waits, exit code = the
//           run's status (0 ok, 1 manifest, 2 download, 3 unpack, 4 copy);
//           anything else: silent, returns as soon as the run has started
#include <vector>

#include "platform/text_convert.h"
#include "shell/quillon_update_app.h"

int main(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc && i <= 3; ++i) args.push_back(platform::Utf8ToWide(argv[i]));
  CQuillonUpdateApp app;
  return app.InitInstance(argc, argv, args);
}
