/*
 * Draws for the controls on a GDI context by turning their rectangles, pictures and text settings
 * into the plain values the GDI functions take. The canvas stores the handle without releasing it,
 * so the context must stay valid while the canvas is in use.
 */
#include "controls/win32/hdc_canvas.h"

#include "controls/win32/box_conversion.h"
#include "controls/win32/gdi_drawing.h"
#include "controls/win32/native_window.h"

namespace win32backend {

void HdcCanvas::Fill(const std::vector<RECT>& rects, COLORREF color, const std::optional<RECT>& clip) {
  std::vector<Box> boxes;
  boxes.reserve(rects.size());
  for (const RECT& r : rects) boxes.push_back(ToBox(r));
  // ClipOf may return a pointer into this box, so it must live until the call ends.
  Box storage;
  FillBoxes(dc_, boxes, color, ClipOf(clip, storage));
}

void HdcCanvas::Copy(POINT at, const PixelImage& image, const RECT& part, const std::optional<RECT>& clip) {
  // The part as a picture of its own, so that GDI copies it whole from its top left.
  PixelImage piece(part.Width(), part.Height());
  if (piece.IsNull()) return;
  for (int y = 0; y < piece.height(); ++y) {
    // For a part starting at (2, 3), pixel (0, 0) of the piece comes from (2, 3) of the image.
    for (int x = 0; x < piece.width(); ++x) piece.Set(x, y, image.At(part.left + x, part.top + y));
  }
  Box storage;
  CopyPixels(dc_, at.x, at.y, piece.Bits(), piece.width(), piece.height(), ClipOf(clip, storage));
}

void HdcCanvas::TextLine(POINT at, const std::wstring& text, const TextPaint& paint,
                         const std::optional<RECT>& clip) {
  Box storage;
  DrawTextLine(dc_, at.x, at.y, text, paint.font, paint.color, ClipOf(clip, storage));
}

void HdcCanvas::TextBox(const RECT& box, const std::wstring& text, unsigned format, const TextPaint& paint,
                        const std::optional<RECT>& clip) {
  Box storage;
  // Points into the caller's paint; null leaves the text background transparent.
  const std::uint32_t* background = paint.background ? &*paint.background : nullptr;
  DrawTextBox(dc_, ToBox(box), text, format, paint.font, paint.color, background, ClipOf(clip, storage));
}

void PaintOnDc(WindowEvents& events, NativeHandle dc, unsigned itemState) {
  HdcCanvas canvas(dc);
  events.PaintRequested(canvas, itemState);
}

}  // namespace win32backend
