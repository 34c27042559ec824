// A solid or hollow brush.
#pragma once

#include "controls/gdi_object.h"
#include "controls/gdi_types.h"

struct LOGBRUSH {
  unsigned lbStyle;
  COLORREF lbColor;
};

class CBrush : public CGdiObject {
 public:
  explicit CBrush(COLORREF color) : style_(BS_SOLID), color_(color) {}
  explicit CBrush(const LOGBRUSH& brush) : style_(brush.lbStyle), color_(brush.lbColor) {}

  // Stock objects: the brush a drawing context starts with (white), the
  // null brush and the system's dialog-face brush.
  static CBrush& StockWhite();
  static CBrush& StockNull();
  static CBrush& SysColor3DFace();

  bool IsHollow() const { return style_ == BS_NULL; }
  COLORREF color() const { return color_; }

 private:
  struct StockTag {};
  CBrush(StockTag, unsigned style, COLORREF color) : CGdiObject(Kind::Stock), style_(style), color_(color) {}

  unsigned style_;
  COLORREF color_;
};
