// The program's bitmaps, by resource number.
#pragma once

#include <QImage>

// A null image when the program has no bitmap of that number.
QImage LoadResourceBitmap(int id);
