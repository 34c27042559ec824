// Checksums one file with CRC_Ex::FileCrc; run under /usr/bin/time -v to see
// that peak memory does not follow the file's size.
#include <cstdio>

#include "engine/crc_ex.h"
#include "platform/text_convert.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: file_crc_memory FILE\n");
    return 2;
  }
  CRC_Ex crc;
  std::printf("%08x\n", crc.FileCrc(platform::Utf8ToWide(argv[1])));
  return 0;
}
