// A canvas on a GDI drawing context: a window's while it paints, or a memory
// context's.
#pragma once

#include "controls/canvas.h"
#include "controls/win32/native_types.h"

namespace win32backend {

class HdcCanvas : public Canvas {
 public:
  explicit HdcCanvas(NativeHandle dc) : dc_(dc) {}

  void Fill(const std::vector<RECT>& rects, COLORREF color, const std::optional<RECT>& clip) override;
  void Copy(POINT at, const PixelImage& image, const RECT& part, const std::optional<RECT>& clip) override;
  void TextLine(POINT at, const std::wstring& text, const TextPaint& paint,
                const std::optional<RECT>& clip) override;
  void TextBox(const RECT& box, const std::wstring& text, unsigned format, const TextPaint& paint,
               const std::optional<RECT>& clip) override;

 private:
  NativeHandle dc_;
};

}  // namespace win32backend
