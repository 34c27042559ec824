// A left-aligned static text: the background and colours come from the
// owner's colour request, the text wraps and is cut at the window's edges.
#pragma once

#include "controls/wnd.h"

class CStatic : public CWnd {
 public:
  void OnPaint(CDC& dc);

 protected:
  std::unique_ptr<PlatformWindow> MakeWindow(PlatformWindow* parent) override;
  void PaintRequested(Canvas& canvas, unsigned itemState) override;
};
