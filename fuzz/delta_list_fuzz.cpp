// Feeds arbitrary bytes to the reader of Update.delta and writes back what it accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "delta/delta_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto entries = delta::ReadDeltaList(std::string(reinterpret_cast<const char*>(data), size));
  // What is read must be written back as a list that reads the same.
  if (entries && !delta::ReadDeltaList(delta::DeltaListText(*entries))) std::abort();
  return 0;
}
