/*
 * Makes a path absolute, then resolves it through the file system, converting to UTF-8 and back.
 */
#include "platform/resolved_path.h"

#include <filesystem>
#include <system_error>

#include "platform/text_convert.h"

namespace platform {

std::wstring ResolvedPath(const std::wstring& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(WideToUtf8(path), error);
  if (error) return {};
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  // This fallback works on the text alone and follows no links.
  if (error) resolved = absolute.lexically_normal();
  // Trailing slashes go, but the root "/" stays.
  std::string text = resolved.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return Utf8ToWide(text);
}

}  // namespace platform
