// The manifest comes from the network: any bytes must parse without harm, and
// every record kept must name a file inside the installation folder; a
// refused release keeps none.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/update_engine.h"
#include "test_support.h"

namespace {

// One engine for the whole run, as a run has one: each input replaces the
// manifest's bytes as they would have been read and checked, so no file is
// written or read per input.
struct Fixture {
  Fixture() {
    setenv("LMUPDATE_SYSTEM_DIR", dir.Path("system").c_str(), 1);
    install = dir.WPath("install");
    engine.Init(L"&&" + dir.WPath("Update.ini"), install, dir.wpath() + L"/base");
  }
  testsupport::TempDir dir;
  std::wstring install;
  CUpdateEngine engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  CUpdateEngine& engine = fixture.engine;
  const std::wstring& install = fixture.install;
  engine.updateList.Clear();
  engine.manifestBytes = std::string(reinterpret_cast<const char*>(data), size);
  engine.manifestReady = 1;
  int changed = 0;
  // False only for a task some client cannot hold, which leaves nothing to install.
  if (!engine.ParseManifest(changed) && (engine.taskRefusal.empty() || engine.updateList.head || changed != 0))
    std::abort();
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
