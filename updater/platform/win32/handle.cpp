/*
 * Gives a File a handle of its own with the same access; a missing handle, or a failed copy, gives
 * a default File.
 */
#include "platform/handle.h"

#include <windows.h>

namespace platform {

File DuplicateHandle(NativeHandle handle) {
  // -1 would name this process itself.
  if (handle == kNoHandle || handle == nullptr) return File();
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(GetCurrentProcess(), static_cast<HANDLE>(handle), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return File();
  return File(copy);
}

}  // namespace platform
