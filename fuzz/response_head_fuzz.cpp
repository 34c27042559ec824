// Answer heads come from any server: whatever their lines, the numbers read
// are sound and a range never runs past its whole length.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/response_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ResponseHead head;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    head.Line(line);
  }
  if (head.status != 0 && (head.status < 100 || head.status > 999)) std::abort();
  if (head.contentRange &&
      (head.contentRange->first > head.contentRange->last || head.contentRange->last >= head.contentRange->total))
    std::abort();
  return 0;
}
