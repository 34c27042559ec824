// A push button. With the owner-drawn style its object draws it (DrawItem);
// a click sends the button's id to its owner.
#pragma once

#include "controls/wnd.h"

struct DRAWITEMSTRUCT {
  int CtlID;
  unsigned itemState;  // ODS_SELECTED, ODS_DISABLED, ODS_FOCUS
  CDC* dc;
  RECT rcItem;
};

class CButton : public CWnd {
 public:
  virtual void DrawItem(DRAWITEMSTRUCT* item) = 0;

 protected:
  std::unique_ptr<PlatformWindow> MakeWindow(PlatformWindow* parent) override;
  virtual void OnMouseMove();
  virtual void OnMouseLeave();
  // OnMouseLeave runs once, the next time the pointer leaves the window.
  void TrackMouseLeave();

  void PaintRequested(Canvas& canvas, unsigned itemState) override;
  bool DrawsItself() const override;
  void Clicked() override;
  void MouseMoved() override;
  void MouseLeft() override;
};
