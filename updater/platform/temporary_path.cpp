#include "platform/temporary_path.h"

#include <cstdint>

namespace platform {

std::wstring TemporaryPathFor(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  const std::size_t nameAt = slash == std::wstring::npos ? 0 : slash + 1;
  // FNV-1a over the name: two names of one folder meet with odds of 2^-64.
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (std::size_t i = nameAt; i < path.size(); ++i) {
    hash ^= static_cast<std::uint32_t>(path[i]);
    hash *= 0x100000001B3u;
  }
  std::wstring hex(16, L'0');
  for (std::size_t i = hex.size(); i-- > 0; hash >>= 4) hex[i] = L"0123456789abcdef"[hash & 0xF];
  return path.substr(0, nameAt) + L"lmu" + hex + L".part";
}

}  // namespace platform
