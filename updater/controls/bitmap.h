// A bitmap: the surface of a memory drawing context.
#pragma once

#include <functional>

#include "controls/gdi_object.h"
#include "controls/pixel_image.h"

class CDC;

// Finds a bitmap by resource number; an empty picture when there is none.
using BitmapSource = std::function<PixelImage(int id)>;

class CBitmap : public CGdiObject {
 public:
  CBitmap() = default;

  // False, leaving the bitmap empty, when the source has no such bitmap.
  bool LoadBitmap(int id, const BitmapSource& source);
  // Black, as wide and high as asked.
  void CreateCompatibleBitmap(const CDC* dc, int width, int height);

  PixelImage& image() { return image_; }
  const PixelImage& image() const { return image_; }

 private:
  friend class CDC;
  struct StockTag {};
  explicit CBitmap(StockTag);

  PixelImage image_;
};
