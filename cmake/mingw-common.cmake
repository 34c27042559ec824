# Shared part of the mingw-w64 toolchains; the caller sets LMU_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

# The posix thread model: GCC 12's win32 model has no std::thread.
set(CMAKE_C_COMPILER ${LMU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LMU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LMU_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LMU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A bare Windows has no mingw runtime DLLs: link them all in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
