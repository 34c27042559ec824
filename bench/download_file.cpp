// Downloads URL to FILE with CHttpDownload; the download benchmark times it
// against curl and reads its peak memory.
#include <cstdio>

#include "net/http_download.h"
#include "platform/text_convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: download_file URL FILE\n");
    return 2;
  }
  CHttpDownload download;
  DownloadResult result =
      download.Download(platform::Utf8ToWide(argv[1]), platform::Utf8ToWide(argv[2]));
  if (result != DOWNLOAD_OK) std::fprintf(stderr, "download_file: result %d\n", static_cast<int>(result));
  return result == DOWNLOAD_OK ? 0 : 1;
}
