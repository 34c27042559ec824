// The service's skinned push button: a white-to-grey picture made of a left
// cap, a stretched middle and a right cap (bitmaps 145, 146, 147), the text
// centred on it, shifted a pixel right and down while pressed.
#pragma once

#include <memory>

#include "controls/bitmap.h"
#include "controls/button.h"

inline constexpr COLORREF kDisabledText = RGB(210, 210, 210);

class CMyButton : public CButton {
 public:
  CMyButton();
  ~CMyButton() override;

  // Where the skin bitmaps come from: the program's resources unless replaced.
  void SetBitmapSource(BitmapSource source) { bitmapSource_ = std::move(source); }
  // 1 while the button waits to be told that the pointer left it.
  int hoverFlag() const { return hover_; }

  void DrawItem(DRAWITEMSTRUCT* item) override;

 protected:
  void PreSubclassWindow() override;
  void OnMouseMove() override;
  void OnMouseLeave() override;

 private:
  void PaintSkin(CDC* dc, RECT rc, unsigned state);

  std::unique_ptr<CRgn> windowRegion_;
  int hover_ = 0;
  BitmapSource bitmapSource_;
};
