// Rectangles of the controls to and from the plain boxes of the GDI half.
#pragma once

#include <optional>

#include "controls/gdi_types.h"
#include "controls/win32/native_types.h"

namespace win32backend {

inline Box ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
inline RECT ToRect(const Box& b) { return {b.left, b.top, b.right, b.bottom}; }

// Null without a clip; points into `storage` otherwise.
inline const Box* ClipOf(const std::optional<RECT>& clip, Box& storage) {
  if (!clip) return nullptr;
  storage = ToBox(*clip);
  return &storage;
}

}  // namespace win32backend
