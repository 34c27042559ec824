// lmpublish-fetch BASE_URL FOLDER: downloads a served release into FOLDER for
// lmpublish verify, which starts it. Exit 0 once every download was tried,
// 2 on a usage error.
#include <cstdio>
#include <cstring>

#include "platform/text_convert.h"
#include "release_fetch.h"

namespace {

const char kUsage[] =
    "Usage: lmpublish-fetch BASE_URL FOLDER\n"
    "Downloads the release served at BASE_URL (Update.ini, Update.sig, the Update.keys it\n"
    "names and every package Update.ini names) into FOLDER; lmpublish verify starts it\n"
    "for a release given by its address.\n"
    "exit status: 0 once every download was tried, 2 usage error\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  FetchRelease(platform::Utf8ToWide(argv[1]), platform::Utf8ToWide(argv[2]));
  return 0;
}
