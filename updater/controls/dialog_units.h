// Dialog units to pixels: a horizontal unit is a quarter of the template
// font's base width, a vertical unit an eighth of its base height, each
// coordinate and size rounded on its own.
#pragma once

#include "controls/font_description.h"
#include "controls/gdi_types.h"
#include "resources/dialog_template.h"

// number * numerator / denominator, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit.
int MulDiv(int number, int numerator, int denominator);

RECT MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);

// The template font at 96 pixels per inch: "宋体" when the system has it,
// else a CJK face that can show the same texts.
FontDescription DialogFont(const DialogTemplate& dialog);
