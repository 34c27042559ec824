// lmpublish-fetch BASE_URL FOLDER: downloads a served release into FOLDER for
// lmpublish verify, which starts it. Exit 0 once every download was tried,
// 2 on a usage error.
#include <cstdio>

#include "platform/text_convert.h"
#include "release_fetch.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lmpublish-fetch BASE_URL FOLDER (started by lmpublish verify)\n");
    return 2;
  }
  FetchRelease(platform::Utf8ToWide(argv[1]), platform::Utf8ToWide(argv[2]));
  return 0;
}
