// A canvas on a picture in memory: GDI draws on a copy, which goes back into
// the picture when the canvas is gone.
#pragma once

#include "controls/win32/gdi_drawing.h"
#include "controls/win32/hdc_canvas.h"

namespace win32backend {

// Made before the canvas that draws on it.
struct SurfaceHolder {
  MemorySurface surface;
};

class ImageCanvas : private SurfaceHolder, public HdcCanvas {
 public:
  explicit ImageCanvas(PixelImage& image);
  ~ImageCanvas() override;

 private:
  PixelImage& image_;
};

}  // namespace win32backend
