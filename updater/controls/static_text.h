// A left-aligned static text: the background and colours come from the
// owner's colour request, the text wraps and is cut at the window's edges.
#pragma once

#include "controls/wnd.h"

class CStatic : public CWnd {
 public:
  void OnPaint(CDC& dc);

 protected:
  QWidget* MakeWindow(QWidget* parent) override;
};
