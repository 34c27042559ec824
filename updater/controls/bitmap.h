// A bitmap: the surface of a memory drawing context.
#pragma once

#include <QImage>
#include <functional>

#include "controls/gdi_object.h"

class CDC;

// Finds a bitmap by resource number; a null image when there is none.
using BitmapSource = std::function<QImage(int id)>;

class CBitmap : public CGdiObject {
 public:
  CBitmap() = default;

  // False, leaving the bitmap empty, when the source has no such bitmap.
  bool LoadBitmap(int id, const BitmapSource& source);
  // Black, as wide and high as asked.
  void CreateCompatibleBitmap(const CDC* dc, int width, int height);

  QImage& image() { return image_; }
  const QImage& image() const { return image_; }

 private:
  friend class CDC;
  struct StockTag {};
  explicit CBitmap(StockTag);

  QImage image_;
};
