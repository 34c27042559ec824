// A drawing context with the pixel rules of the original platform: one-pixel
// lines stop before their end point, rectangles exclude their right and bottom
// edges, bitmaps are copied pixel for pixel, nothing is antialiased but text.
// A context draws on a window's canvas while it paints, on a picture, or,
// made compatible with another, on the bitmap selected into it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/bitmap.h"
#include "controls/brush.h"
#include "controls/canvas.h"
#include "controls/font_description.h"
#include "controls/gdi_types.h"
#include "controls/pen.h"
#include "controls/rgn.h"

inline constexpr int NULL_BRUSH = 5;

class CDC {
 public:
  // A memory context needs CreateCompatibleDC before it draws.
  CDC();
  CDC(Canvas& canvas, const FontDescription& font);
  // Null draws nothing but still measures text.
  CDC(PixelImage* picture, const FontDescription& font);
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC();

  // A memory context holding a one-pixel bitmap, with the font of `dc`.
  bool CreateCompatibleDC(const CDC* dc);

  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  // Memory contexts only.
  CBitmap* SelectObject(CBitmap* bitmap);
  CBrush* SelectStockObject(int object);
  // A copy of the region's rectangle becomes the clip; null removes the clip.
  void SelectClipRgn(const CRgn* region);

  // Save returns the level of the saved state; Restore takes it (or -1, the last).
  int SaveDC();
  bool RestoreDC(int savedDC);

  void FillSolidRect(const RECT& rect, COLORREF color);
  void FillRect(const RECT& rect, const CBrush* brush);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Outline with the pen, inside with the brush; corners are quarters of an
  // ellipse `ellipse.x` x `ellipse.y` pixels.
  void RoundRect(const RECT& rect, POINT ellipse);

  bool BitBlt(int x, int y, int width, int height, const CDC* source, int xSrc, int ySrc, std::uint32_t rop);
  // Nearest neighbour, sampling each target pixel at its centre.
  bool StretchBlt(int x, int y, int width, int height, const CDC* source, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, std::uint32_t rop);

  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return state_.textColor; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return state_.bkColor; }
  int SetBkMode(int mode);
  const FontDescription& GetFont() const { return font_; }

  SIZE GetTextExtent(const std::wstring& text) const;
  // (x, y) is the top left of the text's cell.
  void TextOut(int x, int y, const std::wstring& text);
  // Left-aligned lines, broken at line feeds and, with DT_WORDBREAK, where a
  // line would leave the rectangle; clipped to the rectangle.
  void DrawText(const std::wstring& text, const RECT& rect, unsigned format);

 private:
  struct State {
    CPen* pen;
    CBrush* brush;
    COLORREF textColor;
    COLORREF bkColor;
    int bkMode;
    std::optional<RECT> clip;
    POINT position;
  };

  bool HasTarget() const;
  // Runs `draw` on what the context draws on, if anything.
  void Draw(const std::function<void(Canvas&)>& draw);
  void PlotRuns(const std::vector<RECT>& runs, COLORREF color);

  Canvas* canvas_ = nullptr;
  PixelImage* picture_ = nullptr;
  CBitmap stockBitmap_{CBitmap::StockTag{}};
  CBitmap* bitmap_ = nullptr;
  FontDescription font_;
  State state_;
  std::vector<State> saved_;
};
