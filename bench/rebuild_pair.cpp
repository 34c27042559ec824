// Writes the rebuild-like pair: rebuild_pair OLD NEW (for delta_update_bench.sh).
#include <cstdio>
#include <fstream>
#include <string>

#include "rebuild_change.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rebuild_pair OLD NEW\n");
    return 2;
  }
  const std::string library = bench::LibraryImage();
  std::ofstream(argv[1], std::ios::binary) << library;
  std::ofstream(argv[2], std::ios::binary) << bench::RebuiltLibrary(library);
  return 0;
}
