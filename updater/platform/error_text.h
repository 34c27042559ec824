// Why an operating-system call failed, as text for the log.
#pragma once

#include <string>

namespace platform {

// The system's description of the error number `error`.
std::wstring ErrorText(int error);
// The description of the calling thread's last error; read it right after the
// failed call, before anything else can replace it.
std::wstring LastErrorText();

}  // namespace platform
