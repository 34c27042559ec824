#include "platform/file.h"
#include "platform/file_system.h"

namespace platform {

std::optional<std::string> ReadSmallFile(const std::wstring& path, std::size_t maxBytes) {
  File file = File::Open(path, File::Mode::Read);
  if (!file.IsOpen()) return std::nullopt;
  std::string content(maxBytes + 1, '\0');
  std::size_t have = 0;
  long long got = 0;
  while (have < content.size() && (got = file.Read(content.data() + have, content.size() - have)) > 0)
    have += static_cast<std::size_t>(got);
  if (got < 0 || have > maxBytes) return std::nullopt;
  content.resize(have);
  return content;
}

}  // namespace platform
