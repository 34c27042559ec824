/*
 * Scales dialog template values to pixels and font sizes in integer arithmetic, with MulDiv doing
 * the rounding for both conversions.
 */
#include "controls/dialog_units.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  std::int64_t magnitude = std::llabs(product), divisor = std::llabs(static_cast<std::int64_t>(denominator));
  // Adding half the divisor to the magnitude rounds halves up before the sign returns: 175 * 6 / 4
  // gives (1050 + 2) / 4 = 263.
  std::int64_t quotient = (magnitude + divisor / 2) / divisor;
  if (quotient > std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(negative ? -quotient : quotient);
}

RECT MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
  // Sizes are rounded apart from positions, so a control keeps its size wherever it stands.
  int left = MulDiv(x, units.cx, 4), top = MulDiv(y, units.cy, 8);
  return {left, top, left + MulDiv(cx, units.cx, 4), top + MulDiv(cy, units.cy, 8)};
}

FontDescription DialogFont(const DialogTemplate& dialog) {
  return FontDescription{{std::wstring(dialog.fontFace), L"SimSun", L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"},
                  MulDiv(dialog.pointSize, 96, 72),
                  dialog.weight,
                  true};
}
