// The GDI calls the canvases, the text measure, the bitmaps and the message
// box of the Win32 backend need, in plain values. Colours are COLORREF values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/font_description.h"
#include "controls/win32/native_types.h"

namespace win32backend {

// Each call leaves the context's state as it found it; `clip`, when given, bounds the drawing.
void FillBoxes(NativeHandle dc, const std::vector<Box>& boxes, std::uint32_t color, const Box* clip);
// A picture of rows from the top, one word 0xFFRRGGBB per pixel, with its top left at (x, y).
void CopyPixels(NativeHandle dc, int x, int y, const std::uint32_t* pixels, int width, int height,
                const Box* clip);
void DrawTextLine(NativeHandle dc, int x, int y, const std::wstring& text, const FontDescription& font,
                  std::uint32_t color, const Box* clip);
// `format` may hold DT_WORDBREAK and DT_EXPANDTABS; `background` null draws the text transparent.
void DrawTextBox(NativeHandle dc, const Box& box, const std::wstring& text, unsigned format,
                 const FontDescription& font, std::uint32_t color, const std::uint32_t* background,
                 const Box* clip);
// Advance width and height (right and bottom of the box).
Box MeasureTextBox(const FontDescription& font, const std::wstring& text);

// A memory drawing context on a 32-bit picture, for drawing on pixels in memory.
class MemorySurface {
 public:
  MemorySurface(const std::uint32_t* pixels, int width, int height);
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;
  ~MemorySurface();

  // Null when the surface could not be made.
  NativeHandle dc() const { return dc_; }
  // What was drawn, in the layout of the pixels given.
  void CopyOut(std::uint32_t* pixels) const;

 private:
  NativeHandle dc_ = nullptr;
  NativeHandle bitmap_ = nullptr;
  NativeHandle previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_, height_;
};

// The program's bitmap resource `id` as 0xFFRRGGBB words; empty when there is none.
std::vector<std::uint32_t> LoadBitmapResource(int id, int& width, int& height);

void ShowNativeMessageBox(const std::wstring& text);

}  // namespace win32backend
