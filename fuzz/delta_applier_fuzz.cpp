// Feeds arbitrary bytes to the delta applier as the delta, against a fixed old
// file (the one the seed corpus was made from), into a bounded memory block.
#include <cstdint>
#include <vector>

#include "archive/zip_input.h"
#include "archive/zip_output.h"
#include "delta/delta_applier.h"

namespace {

// 4096 bytes: byte i is (i * 7 + i / 256) modulo 251.
const std::vector<unsigned char>& OldFile() {
  static const std::vector<unsigned char> old = [] {
    std::vector<unsigned char> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 7 + i / 256) % 251);
    return bytes;
  }();
  return old;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<unsigned char> block(1 << 20);
  ZipInput patch;
  ZipInput oldFile;
  patch.OpenMemory(data, static_cast<std::uint32_t>(size));
  oldFile.OpenMemory(OldFile().data(), static_cast<std::uint32_t>(OldFile().size()));
  ZipOutput out;
  if (out.UseMemory(block.data(), static_cast<std::uint32_t>(block.size())) != ZipResult::Ok) return 0;
  delta::ApplyDelta(patch, oldFile, out);
  return 0;
}
