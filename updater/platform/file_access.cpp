/*
 * Tests a file's mode bits for its group and others; a failed stat gives false.
 */
#include "platform/file_access.h"

#include <sys/stat.h>

#include "platform/text_convert.h"

namespace platform {

bool OpenToOthers(const std::wstring& path) {
  struct stat st;
  return stat(WideToUtf8(path).c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

}  // namespace platform
