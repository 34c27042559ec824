// What a drawing context draws on: a window while it paints, or a picture in
// memory. The window backend implements it; the drawing context decides every
// pixel rule and hands over only filled rectangles, pixel copies and text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controls/font_description.h"
#include "controls/gdi_types.h"
#include "controls/pixel_image.h"

// The text's colour and font, and the colour behind its glyphs when opaque.
struct TextPaint {
  const FontDescription& font;
  COLORREF color;
  std::optional<COLORREF> background;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Every operation stays inside `clip` when one is given.
  virtual void Fill(const std::vector<RECT>& rects, COLORREF color, const std::optional<RECT>& clip) = 0;
  // Copies `part` of `image`, pixel for pixel, with its top left at `at`.
  virtual void Copy(POINT at, const PixelImage& image, const RECT& part, const std::optional<RECT>& clip) = 0;
  // One line; `at` is the top left of the text's cell.
  virtual void TextLine(POINT at, const std::wstring& text, const TextPaint& paint,
                        const std::optional<RECT>& clip) = 0;
  // Left-aligned lines inside `box`, cut at its edges; `format` may hold
  // DT_WORDBREAK and DT_EXPANDTABS.
  virtual void TextBox(const RECT& box, const std::wstring& text, unsigned format, const TextPaint& paint,
                       const std::optional<RECT>& clip) = 0;
};
