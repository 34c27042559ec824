// What the system calls an open file: a descriptor, or a Windows HANDLE.
#pragma once

#include <cstdint>

namespace platform {

#ifdef _WIN32
using NativeHandle = void*;
// INVALID_HANDLE_VALUE, without the Windows headers.
inline NativeHandle const kNoHandle = reinterpret_cast<NativeHandle>(static_cast<std::intptr_t>(-1));
#else
using NativeHandle = int;
inline constexpr NativeHandle kNoHandle = -1;
#endif

}  // namespace platform
