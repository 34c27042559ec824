// A cosmetic pen: solid or null, always one pixel wide (widths 0 and 1).
#pragma once

#include "controls/gdi_object.h"
#include "controls/gdi_types.h"

class CPen : public CGdiObject {
 public:
  CPen(int style, int width, COLORREF color) : style_(style), width_(width), color_(color) {}

  // The pen a drawing context starts with.
  static CPen& Stock();

  int style() const { return style_; }
  int width() const { return width_; }
  COLORREF color() const { return color_; }

 private:
  struct StockTag {};
  explicit CPen(StockTag) : CGdiObject(Kind::Stock), style_(PS_SOLID), width_(0), color_(RGB(0, 0, 0)) {}

  int style_;
  int width_;
  COLORREF color_;
};
