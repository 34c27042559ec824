// The manifest comes from the network: any bytes must parse without harm, and
// every record kept must name a file inside the installation folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/update_engine.h"
#include "test_support.h"

namespace {

struct Folders {
  Folders() { setenv("LMUPDATE_SYSTEM_DIR", dir.Path("system").c_str(), 1); }
  testsupport::TempDir dir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folders folders;
  const testsupport::TempDir& dir = folders.dir;
  testsupport::WriteFile(dir.Path("Update.ini"),
                         std::string(reinterpret_cast<const char*>(data), size));
  std::wstring install = dir.WPath("install");
  CUpdateEngine engine;
  engine.Init(L"&&" + dir.WPath("Update.ini"), install, dir.wpath() + L"/base");
  engine.DownloadManifest();
  int changed = 0;
  if (!engine.ParseManifest(changed)) std::abort();
  int count = 0;
  for (UpdateFileInfo* r = engine.updateList.head; r; r = r->next, ++count) {
    if (r->localPath.compare(0, install.size() + 1, install + L"/") != 0) std::abort();
    if (r->fileName.empty() || r->fileName.find(L'/') != std::wstring::npos) std::abort();
    if (r->url.size() > 259 || r->localPath.size() > 259 || r->command.size() > 259 ||
        r->crcText.size() > 49)
      std::abort();
  }
  if (count != changed) std::abort();
  return 0;
}
