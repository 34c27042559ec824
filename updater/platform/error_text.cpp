#include "platform/error_text.h"

#include <cerrno>
#include <cstring>

#include "platform/text_convert.h"

namespace platform {

std::wstring ErrorText(int error) {
  char buffer[256];
  // The GNU form: the text may be a static one instead of the buffer.
  return Utf8ToWide(strerror_r(error, buffer, sizeof buffer));
}

std::wstring LastErrorText() { return ErrorText(errno); }

}  // namespace platform
