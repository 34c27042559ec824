#include "controls/win32/image_canvas.h"

namespace win32backend {

// Without a surface GDI draws nothing on the null context, and nothing goes back.
ImageCanvas::ImageCanvas(PixelImage& image)
    : SurfaceHolder{MemorySurface(image.Bits(), image.width(), image.height())},
      HdcCanvas(surface.dc()),
      image_(image) {}

ImageCanvas::~ImageCanvas() { surface.CopyOut(image_.Bits()); }

}  // namespace win32backend
