// A rectangular region.
#pragma once

#include "controls/gdi_object.h"
#include "controls/gdi_types.h"

// Keeps its own copy of the rectangle, so the caller's may go.
class CRgn : public CGdiObject {
 public:
  explicit CRgn(const RECT& rect) : rect_(rect) {}
  const RECT& rect() const { return rect_; }

 private:
  RECT rect_;
};
