// A drawing context on an off-screen bitmap that is copied to its target in
// one step when the context goes away, so the target never shows a half-drawn
// picture. Drawing uses the target's coordinates unchanged, so the area must
// start at (0, 0), as an item rectangle does.
#pragma once

#include "controls/dc.h"

namespace quillon {

class CMemDC : public CDC {
 public:
  CMemDC(CDC* target, const RECT& area);
  ~CMemDC() override;

 private:
  CBitmap* bitmap_;
  CBitmap* oldBitmap_;
  CDC* target_;
  RECT area_;
};

}  // namespace quillon
