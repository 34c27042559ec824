// The program's bitmaps, by resource number.
#pragma once

#include "controls/pixel_image.h"

// Empty when the program has no bitmap of that number.
PixelImage LoadResourceBitmap(int id);
