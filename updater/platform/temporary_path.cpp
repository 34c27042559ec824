#include "platform/temporary_path.h"

#include <cstdint>

#include "platform/path_parts.h"

namespace platform {

std::wstring TemporaryPathFor(const std::wstring& path) {
  const std::wstring name = NameOf(path);
  // FNV-1a over the name: two names of one folder meet with odds of 2^-64.
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (wchar_t c : name) {
    hash ^= static_cast<std::uint32_t>(c);
    hash *= 0x100000001B3u;
  }
  std::wstring hex(16, L'0');
  for (std::size_t i = hex.size(); i-- > 0; hash >>= 4) hex[i] = L"0123456789abcdef"[hash & 0xF];
  return path.substr(0, path.size() - name.size()) + L"lmu" + hex + L".part";
}

}  // namespace platform
