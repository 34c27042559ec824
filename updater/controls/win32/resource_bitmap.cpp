// The skin bitmaps from the program's own bitmap resources.
#include "controls/resource_bitmap.h"

#include <algorithm>

#include "controls/win32/gdi_drawing.h"

PixelImage LoadResourceBitmap(int id) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels = win32backend::LoadBitmapResource(id, width, height);
  PixelImage image(width, height);
  if (image.IsNull()) return image;
  std::copy(pixels.begin(), pixels.end(), image.Bits());
  return image;
}
