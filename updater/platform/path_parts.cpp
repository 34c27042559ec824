/*
 * Splits a path at its last separator; without one the folder is "." and the name is the whole
 * path.
 */
#include "platform/path_parts.h"

#include "platform/path_separator.h"

namespace platform {

std::wstring FolderOf(const std::wstring& path) {
  std::size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
  std::size_t slash = path.find_last_of(kPathSeparators);
  // A trailing separator leaves an empty name: "a/b/" gives "".
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
