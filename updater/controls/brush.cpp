/*
 * Builds each shared stock brush on its first request and returns that same object ever after.
 */
#include "controls/brush.h"

CBrush& CBrush::StockWhite() {
  static CBrush white{StockTag{}, BS_SOLID, RGB(255, 255, 255)};
  return white;
}

CBrush& CBrush::StockNull() {
  static CBrush hollow{StockTag{}, BS_NULL, 0};
  return hollow;
}

CBrush& CBrush::SysColor3DFace() {
  static CBrush face{StockTag{}, BS_SOLID, kColor3DFace};
  return face;
}
