/*
 * Keeps one black solid pen for all callers, built on first use.
 */
#include "controls/pen.h"

CPen& CPen::Stock() {
  static CPen black{StockTag{}};
  return black;
}
