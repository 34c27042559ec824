// Fetches every package of the release at URL into FOLDER/base/lumora with
// LMUpdate's download phase and prints the phase's seconds; with
// --one-by-one, fetches them the way earlier versions did (a new connection
// per file, one after another). The network benchmark times it against curl.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/update_engine.h"
#include "net/http_download.h"
#include "platform/text_convert.h"

int main(int argc, char** argv) {
  bool oneByOne = argc == 4 && std::strcmp(argv[3], "--one-by-one") == 0;
  if (argc != 3 && !oneByOne) {
    std::fprintf(stderr, "usage: download_release URL FOLDER [--one-by-one]\n");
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
  bool ok = true;
  if (oneByOne) {
    for (const UpdateFileInfo* r = engine.updateList.head; r && ok; r = r->next) {
      CHttpDownload download;
      ok = download.Download(engine.downloadRoot + L"/" + r->fileName + L".acm",
                             engine.workFolder + L"/" + r->fileName + L".acm") == DOWNLOAD_OK;
    }
  } else {
    ok = engine.DownloadPackages(nullptr);
  }
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!ok) {
    std::fprintf(stderr, "download_release: a package failed\n");
    return 1;
  }
  std::printf("%.3f\n", seconds.count());
  return 0;
}
