// ParseManifest over manifests of 10,000 and 100,000 tasks whose files are
// all missing (every task becomes a record): the time per task must not grow.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/update_engine.h"
#include "test_support.h"

namespace {

const testsupport::TempDir& Folder() {
  static testsupport::TempDir dir;
  return dir;
}

// Writes the manifest and returns its path. Task i goes to folder sub(i % 50), and tasks 0, 3, 6
// and so on have no action line, so 3,334 of 10,000 are parsed without a command.
std::string ManifestPath(int tasks) {
  std::string path = Folder().Path("Update" + std::to_string(tasks) + ".ini");
  std::string text;
  for (int i = 0; i < tasks; ++i) {
    std::string name = "file" + std::to_string(i) + ".dll";
    text += "task\r\nsrc=" + name + "\r\nurl=@downloadroot@/" + name +
            "\r\ntargetpath=@appdir@\\sub" + std::to_string(i % 50) + "\\" + name +
            "\r\nlength=123456\r\nzipsize=65432\r\ncrc=a3f09e12\r\n" +
            (i % 3 ? "action=regsvr32 /s @filename@\r\n" : "") + "taskend\r\n";
  }
  testsupport::WriteFile(path, text);
  return path;
}

void BM_ParseManifest(benchmark::State& state) {
  int tasks = static_cast<int>(state.range(0));
  std::wstring path = testsupport::W(ManifestPath(tasks));
  for (auto _ : state) {
    // A new engine per iteration keeps earlier records out of the list; its construction and
    // LoadManifest are timed too.
    CUpdateEngine engine;
    engine.downloadRoot = L"http://updates.example.com/lumora/client";
    engine.installFolder = Folder().wpath() + L"/install";
    engine.manifestPath = path;
    // Set by hand, since no download runs here.
    engine.manifestReady = 1;
    engine.LoadManifest();
    int changed = 0;
    engine.ParseManifest(changed);
    // A parse that stopped early would look fast, so a wrong count fails the benchmark.
    if (changed != tasks) state.SkipWithError("not every task was parsed");
  }
  state.SetItemsProcessed(state.iterations() * tasks);
}

BENCHMARK(BM_ParseManifest)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
