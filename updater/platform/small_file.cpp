#include <algorithm>

#include "platform/file.h"
#include "platform/file_system.h"

namespace platform {
namespace {

// The buffer starts at this and doubles as the file proves longer, so that a
// generous limit costs nothing for the short files read under it.
constexpr std::size_t kFirstPiece = 64 * 1024;

}  // namespace

std::optional<std::string> ReadSmallFile(const std::wstring& path, std::size_t maxBytes) {
  File file = File::Open(path, File::Mode::Read);
  if (!file.IsOpen()) return std::nullopt;
  std::string content(std::min(maxBytes + 1, kFirstPiece), '\0');
  std::size_t have = 0;
  long long got = 0;
  while ((got = file.Read(content.data() + have, content.size() - have)) > 0) {
    have += static_cast<std::size_t>(got);
    if (have > maxBytes) return std::nullopt;
    if (have == content.size()) content.resize(std::min(2 * content.size(), maxBytes + 1));
  }
  if (got < 0) return std::nullopt;
  content.resize(have);
  return content;
}

}  // namespace platform
