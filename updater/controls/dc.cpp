/*
 * Turns lines, rounded rectangles, fills, copies and text into the few operations of a Canvas.
 * Lines and shapes become lists of rectangles that go through PlotRuns; Draw then picks the
 * target, and the current clip goes along with the operation. Pen, brush, colours, clip and
 * position live in one State, which SaveDC pushes on a stack and RestoreDC takes back. A memory
 * context has no bitmap until CreateCompatibleDC has run, so that call comes before selecting one.
 */
#include "controls/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "controls/window_backend.h"

namespace {

// Pixels of the top-left quarter of an ellipse `w` x `h` drawn with a
// one-pixel pen inside its box, as offsets from the box's corner. Sampling by
// columns and by rows keeps the arc connected.
std::vector<POINT> QuarterArc(int w, int h) {
  std::vector<POINT> arc;
  // For a 5 x 5 ellipse both radii are 2, and the two loops give (0,2), (1,0), (2,0) and (2,0),
  // (0,1), (0,2). Repeated points are harmless, as they are painted in one colour.
  double rx = (w - 1) / 2.0, ry = (h - 1) / 2.0;
  // A side of one pixel or less has no arc, and a zero radius would divide by zero below.
  if (rx <= 0 || ry <= 0) return arc;
  for (int x = 0; x <= static_cast<int>(rx); ++x) {
    double dx = (x - rx) / rx;
    arc.push_back({x, static_cast<int>(std::lround(ry - ry * std::sqrt(std::max(0.0, 1 - dx * dx))))});
  }
  for (int y = 0; y <= static_cast<int>(ry); ++y) {
    double dy = (y - ry) / ry;
    arc.push_back({static_cast<int>(std::lround(rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy)))), y});
  }
  return arc;
}

}  // namespace

CDC::CDC() : state_{&CPen::Stock(), &CBrush::StockWhite(), RGB(0, 0, 0), RGB(255, 255, 255), OPAQUE, {}, {0, 0}} {}

CDC::CDC(Canvas& canvas, const FontDescription& font) : CDC() {
  canvas_ = &canvas;
  font_ = font;
}

CDC::CDC(PixelImage* picture, const FontDescription& font) : CDC() {
  picture_ = picture;
  font_ = font;
}

CDC::~CDC() = default;

bool CDC::CreateCompatibleDC(const CDC* dc) {
  // SelectObject swaps bitmaps only when one is already selected, so the stock bitmap makes the
  // first swap possible.
  bitmap_ = &stockBitmap_;
  // Draw prefers a canvas to a bitmap, so an old canvas would hide the selected bitmap.
  canvas_ = nullptr;
  picture_ = nullptr;
  if (dc != nullptr) font_ = dc->font_;
  return true;
}

// The previous pen is returned so the caller can select it again. The context keeps a bare
// pointer, so a selected object must outlive its use here.
CPen* CDC::SelectObject(CPen* pen) { return std::exchange(state_.pen, pen); }

CBrush* CDC::SelectObject(CBrush* brush) { return std::exchange(state_.brush, brush); }

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (bitmap_ == nullptr || bitmap == nullptr) return nullptr;
  return std::exchange(bitmap_, bitmap);
}

CBrush* CDC::SelectStockObject(int object) {
  return object == NULL_BRUSH ? SelectObject(&CBrush::StockNull()) : nullptr;
}

void CDC::SelectClipRgn(const CRgn* region) {
  state_.clip = region != nullptr ? std::optional<RECT>(region->rect()) : std::nullopt;
}

int CDC::SaveDC() {
  // The font and the selected bitmap are not part of State, so a restore leaves them as they are.
  saved_.push_back(state_);
  return static_cast<int>(saved_.size());
}

bool CDC::RestoreDC(int savedDC) {
  // Levels count from 1, and negative numbers count back from the newest: with 3 saved states, -1
  // gives 3 + 1 - 1 = 3.
  int level = savedDC < 0 ? static_cast<int>(saved_.size()) + 1 + savedDC : savedDC;
  if (level < 1 || level > static_cast<int>(saved_.size())) return false;
  state_ = saved_[level - 1];
  // The restored level goes too, together with those saved after it, so it can be restored only
  // once.
  saved_.resize(level - 1);
  return true;
}

bool CDC::HasTarget() const { return canvas_ != nullptr || picture_ != nullptr || bitmap_ != nullptr; }

void CDC::Draw(const std::function<void(Canvas&)>& draw) {
  if (canvas_ != nullptr) {
    draw(*canvas_);
    return;
  }
  // A selected bitmap takes precedence over a picture; with neither, or with an empty one, nothing
  // is drawn.
  PixelImage* picture = bitmap_ != nullptr ? &bitmap_->image() : picture_;
  if (picture == nullptr || picture->IsNull()) return;
  std::unique_ptr<Canvas> canvas = backend::MakeImageCanvas(*picture);
  draw(*canvas);
}

void CDC::PlotRuns(const std::vector<RECT>& runs, COLORREF color) {
  if (runs.empty()) return;
  Draw([&](Canvas& canvas) { canvas.Fill(runs, color, state_.clip); });
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
  if (rect.right > rect.left && rect.bottom > rect.top) PlotRuns({rect}, color);
}

void CDC::FillRect(const RECT& rect, const CBrush* brush) {
  if (brush != nullptr && !brush->IsHollow()) FillSolidRect(rect, brush->color());
}

void CDC::MoveTo(int x, int y) { state_.position = {x, y}; }

void CDC::LineTo(int x, int y) {
  POINT from = state_.position;
  // Moved before the pen is checked, so a null pen still advances the position.
  state_.position = {x, y};
  if (state_.pen->style() == PS_NULL) return;
  // Bresenham from the first point, stopping before the second.
  std::vector<RECT> pixels;
  int dx = std::abs(x - from.x), dy = -std::abs(y - from.y);
  int sx = from.x < x ? 1 : -1, sy = from.y < y ? 1 : -1;
  // dy is kept negative, so err weighs both directions in one sum. From (0,0) to (3,1), err starts
  // at 3 - 1 = 2 and the pixels are (0,0), (1,0), (2,1).
  int err = dx + dy;
  for (int px = from.x, py = from.y; px != x || py != y;) {
    pixels.push_back({px, py, px + 1, py + 1});
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      px += sx;
    }
    if (e2 <= dx) {
      err += dx;
      py += sy;
    }
  }
  PlotRuns(pixels, state_.pen->color());
}

void CDC::RoundRect(const RECT& rect, POINT ellipse) {
  // r and b are the last column and row inside the box: 9 and 7 for a rectangle {0, 0, 10, 8}.
  int l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
  if (r < l || b < t) return;
  // Capping the ellipse at the box keeps the arc's rows within `inner`.
  int w = std::min(ellipse.x, r - l + 1), h = std::min(ellipse.y, b - t + 1);
  std::vector<POINT> arc = QuarterArc(w, h);
  int cx = (w - 1) / 2, cy = (h - 1) / 2;

  // Left edge of the outline per row, mirrored for the right edge.
  std::vector<int> inner(static_cast<size_t>(b - t + 1), l);
  for (const POINT& p : arc) {
    int& top = inner[static_cast<size_t>(p.y)];
    int& bottom = inner[static_cast<size_t>(b - t - p.y)];
    // A row may hold several arc pixels; the innermost one counts, so the fill starts past the
    // outline.
    top = std::max(top, l + p.x);
    bottom = std::max(bottom, l + p.x);
  }
  if (state_.brush != nullptr && !state_.brush->IsHollow()) {
    std::vector<RECT> rows;
    for (int y = t + 1; y < b; ++y) {
      // `right` is exclusive and mirrors `left`: with l = 0, r = 9 and an arc pixel in column 0,
      // the fill runs from 1 up to 9, columns 1 to 8.
      int left = inner[static_cast<size_t>(y - t)] + 1, right = r - (left - 1 - l);
      if (right > left) rows.push_back({left, y, right, y + 1});
    }
    PlotRuns(rows, state_.brush->color());
  }
  if (state_.pen->style() == PS_NULL) return;
  // The straight edges reach inward to the middle of each corner's ellipse, where the arcs meet
  // them.
  std::vector<RECT> outline{{l + cx, t, r - cx + 1, t + 1},
                            {l + cx, b, r - cx + 1, b + 1},
                            {l, t + cy, l + 1, b - cy + 1},
                            {r, t + cy, r + 1, b - cy + 1}};
  for (const POINT& p : arc) {
    for (POINT q : {POINT{l + p.x, t + p.y}, POINT{r - p.x, t + p.y}, POINT{l + p.x, b - p.y},
                    POINT{r - p.x, b - p.y}}) {
      outline.push_back({q.x, q.y, q.x + 1, q.y + 1});
    }
  }
  PlotRuns(outline, state_.pen->color());
}

bool CDC::BitBlt(int x, int y, int width, int height, const CDC* source, int xSrc, int ySrc, std::uint32_t rop) {
  if (rop != SRCCOPY || source == nullptr || source->bitmap_ == nullptr || !HasTarget()) return false;
  // Only the part of the source inside its bitmap is copied.
  const PixelImage& image = source->bitmap_->image();
  RECT from{std::max(xSrc, 0), std::max(ySrc, 0), std::min(xSrc + width, image.width()),
            std::min(ySrc + height, image.height())};
  if (from.right <= from.left || from.bottom <= from.top) return true;
  // Columns and rows cut off at the source's left or top shift the target equally: x = 10 with
  // xSrc = -2 starts at 12.
  POINT at{x + from.left - xSrc, y + from.top - ySrc};
  Draw([&](Canvas& canvas) { canvas.Copy(at, image, from, state_.clip); });
  return true;
}

bool CDC::StretchBlt(int x, int y, int width, int height, const CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, std::uint32_t rop) {
  if (rop != SRCCOPY || source == nullptr || source->bitmap_ == nullptr || !HasTarget()) return false;
  if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return false;
  const PixelImage& from = source->bitmap_->image();
  if (from.IsNull()) return false;
  PixelImage stretched(width, height);
  if (stretched.IsNull()) return true;
  for (int ty = 0; ty < height; ++ty) {
    // This is (ty + 0.5) * srcHeight / height with both sides doubled to stay in integers; the
    // 64-bit product avoids overflow.
    int sy = ySrc + static_cast<int>((2LL * ty + 1) * srcHeight / (2LL * height));
    for (int tx = 0; tx < width; ++tx) {
      int sx = xSrc + static_cast<int>((2LL * tx + 1) * srcWidth / (2LL * width));
      // Samples outside the source leave the new picture's initial pixel, which is still copied to
      // the target.
      if (from.Contains(sx, sy)) stretched.Set(tx, ty, from.At(sx, sy));
    }
  }
  Draw([&](Canvas& canvas) { canvas.Copy({x, y}, stretched, {0, 0, width, height}, state_.clip); });
  return true;
}

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(state_.textColor, color); }

COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(state_.bkColor, color); }

int CDC::SetBkMode(int mode) { return std::exchange(state_.bkMode, mode); }

SIZE CDC::GetTextExtent(const std::wstring& text) const { return backend::MeasureText(font_, text); }

void CDC::TextOut(int x, int y, const std::wstring& text) {
  if (!HasTarget() || text.empty()) return;
  SIZE extent = GetTextExtent(text);
  // The whole cell is filled here, so TextLine gets no background of its own.
  if (state_.bkMode == OPAQUE) FillSolidRect({x, y, x + extent.cx, y + extent.cy}, state_.bkColor);
  Draw([&](Canvas& canvas) {
    canvas.TextLine({x, y}, text, TextPaint{font_, state_.textColor, std::nullopt}, state_.clip);
  });
}

void CDC::DrawText(const std::wstring& text, const RECT& rect, unsigned format) {
  if (!HasTarget()) return;
  std::optional<COLORREF> background;
  // Unlike TextOut, this leaves the background to the canvas, which has to break the lines first.
  if (state_.bkMode == OPAQUE) background = state_.bkColor;
  Draw([&](Canvas& canvas) {
    canvas.TextBox(rect, text, format, TextPaint{font_, state_.textColor, background}, state_.clip);
  });
}
