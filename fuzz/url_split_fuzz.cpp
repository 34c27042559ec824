// Download addresses come from the command line and the manifest's server:
// the split must hold its shape for any text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/url_parts.h"
#include "platform/text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::wstring url = platform::Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
  UrlParts parts;
  if (!SplitUrl(url, parts)) return 0;
  if (parts.scheme.empty() || parts.scheme.find(L':') != std::wstring::npos) std::abort();
  if (parts.host.empty() || parts.port.find(L'/') != std::wstring::npos) std::abort();
  if (parts.path.empty() || parts.path.find_first_of(L" \t\n\v\f\r") != std::wstring::npos) std::abort();
  if (parts.scheme.size() >= kSchemeUnits || parts.host.size() >= kHostUnits ||
      parts.port.size() >= kPortUnits || parts.path.size() >= kPathUnits)
    std::abort();
  // The parts stand in the address in order.
  if (url.find(parts.path) == std::wstring::npos || url.compare(0, parts.scheme.size(), parts.scheme) != 0)
    std::abort();
  return 0;
}
