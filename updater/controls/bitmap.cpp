#include "controls/bitmap.h"

bool CBitmap::LoadBitmap(int id, const BitmapSource& source) {
  PixelImage loaded = source(id);
  if (loaded.IsNull()) return false;
  image_ = std::move(loaded);
  return true;
}

void CBitmap::CreateCompatibleBitmap(const CDC*, int width, int height) { image_ = PixelImage(width, height); }

// The one-pixel bitmap a new memory context holds before anything is selected.
CBitmap::CBitmap(StockTag) : CGdiObject(Kind::Stock), image_(1, 1) {}
