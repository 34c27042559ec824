#include "controls/bitmap.h"

bool CBitmap::LoadBitmap(int id, const BitmapSource& source) {
  QImage loaded = source(id);
  if (loaded.isNull()) return false;
  image_ = loaded.convertToFormat(QImage::Format_RGB32);
  return true;
}

void CBitmap::CreateCompatibleBitmap(const CDC*, int width, int height) {
  image_ = QImage(width, height, QImage::Format_RGB32);
  image_.fill(Qt::black);
}

// The one-pixel bitmap a new memory context holds before anything is selected.
CBitmap::CBitmap(StockTag) : CGdiObject(Kind::Stock), image_(1, 1, QImage::Format_RGB32) {
  image_.fill(Qt::black);
}
