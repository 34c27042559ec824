// Applies a delta file: delta_apply_file DELTA OLD NEW (for the memory script).
#include <cstdio>

#include "delta/delta_applier.h"
#include "platform/text_convert.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: delta_apply_file DELTA OLD NEW\n");
    return 2;
  }
  const delta::DeltaResult result = delta::ApplyDeltaFile(platform::Utf8ToWide(argv[1]), platform::Utf8ToWide(argv[2]),
                                                          platform::Utf8ToWide(argv[3]), true);
  std::fprintf(stderr, "%ls\n", delta::DescribeDeltaResult(result));
  return result == delta::DeltaResult::Ok ? 0 : 1;
}
