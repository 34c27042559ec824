#include "platform/handle.h"

#include <fcntl.h>

namespace platform {

File DuplicateHandle(int handle) {
  if (handle < 0) return File();
  return File(fcntl(handle, F_DUPFD_CLOEXEC, 0));
}

}  // namespace platform
