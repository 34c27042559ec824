// Plain values passed between the two halves of the Win32 backend: the half
// that includes <windows.h> and the half that sees the controls' own drawing
// types, whose names the system header defines as well.
#pragma once

namespace win32backend {

// Right and bottom are exclusive.
struct Box {
  int left, top, right, bottom;
};

// An HWND or an HDC.
using NativeHandle = void*;

}  // namespace win32backend
