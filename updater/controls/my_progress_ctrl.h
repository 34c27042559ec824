// The progress bar of the progress window: a 12-pixel-high light-grey trough
// with a blue fill growing from the left and a thin rounded outline. The
// owner writes `position` and `range` and asks for a repaint.
#pragma once

#include "controls/button.h"

inline constexpr COLORREF kProgressTrough = RGB(244, 244, 244);
inline constexpr COLORREF kProgressFill = RGB(0, 124, 210);
inline constexpr COLORREF kProgressOutline = RGB(187, 170, 153);

class CMyProgressCtrl : public CButton {
 public:
  int position = 0;
  // Until the owner sets it the bar shows the trough alone, as for any range of 0 or less.
  int range = 0;

  void DrawItem(DRAWITEMSTRUCT* item) override;

 protected:
  void PreSubclassWindow() override;
};
