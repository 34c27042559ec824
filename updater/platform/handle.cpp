/*
 * Copies a descriptor with close-on-exec set; a failed fcntl hands -1 to File.
 */
#include "platform/handle.h"

#include <fcntl.h>

namespace platform {

File DuplicateHandle(NativeHandle handle) {
  if (handle < 0) return File();
  return File(fcntl(handle, F_DUPFD_CLOEXEC, 0));
}

}  // namespace platform
