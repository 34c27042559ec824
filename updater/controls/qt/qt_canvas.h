// A canvas on a Qt paint device: a widget in its paint event, or a picture.
// Nothing is antialiased but text.
#pragma once

#include <QImage>

#include "controls/canvas.h"

class QPaintDevice;
class QPainter;

namespace qtbackend {

class QtCanvas : public Canvas {
 public:
  explicit QtCanvas(QPaintDevice* device) : device_(device) {}
  explicit QtCanvas(PixelImage& picture);

  void Fill(const std::vector<RECT>& rects, COLORREF color, const std::optional<RECT>& clip) override;
  void Copy(POINT at, const PixelImage& image, const RECT& part, const std::optional<RECT>& clip) override;
  void TextLine(POINT at, const std::wstring& text, const TextPaint& paint, const std::optional<RECT>& clip) override;
  void TextBox(const RECT& box, const std::wstring& text, unsigned format, const TextPaint& paint,
               const std::optional<RECT>& clip) override;

 private:
  void Begin(QPainter& painter, const std::optional<RECT>& clip);

  QImage picture_;
  QPaintDevice* device_;
};

}  // namespace qtbackend
