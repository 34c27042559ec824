// A caller's open handle (a descriptor, or a Windows HANDLE). A regular file is
// a disk file and can seek; a pipe or a terminal cannot.
#pragma once

#include "platform/file.h"

namespace platform {

// A second handle for the same open file (sharing its position); closed when
// the File goes. Not open when `handle` is not an open handle.
File DuplicateHandle(NativeHandle handle);

}  // namespace platform
