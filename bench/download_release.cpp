// Fetches every package of the release at URL into FOLDER/base/lumora with
// LMUpdate's download phase and prints the phase's seconds. The network
// benchmark shows it beside the whole update.
#include <chrono>
#include <cstdio>

#include "engine/update_engine.h"
#include "platform/text_convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: download_release URL FOLDER\n");
    return 2;
  }
  const std::wstring folder = platform::Utf8ToWide(argv[2]);
  CUpdateEngine engine;
  engine.Init(platform::Utf8ToWide(argv[1]), folder + L"/install", folder + L"/base");
  int changed = 0;
  if (!engine.DownloadManifest() || !engine.ParseManifest(changed)) {
    std::fprintf(stderr, "download_release: no manifest\n");
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  const bool ok = engine.DownloadPackages(nullptr);
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!ok) {
    std::fprintf(stderr, "download_release: a package failed\n");
    return 1;
  }
  std::printf("%.3f\n", seconds.count());
  return 0;
}
