// Base of the service's light-grey borderless windows: grey background for the
// window and its static texts (one brush, made on the first request) and a
// one-pixel grey frame along the inner edge of the client area.
#pragma once

#include <memory>

#include "controls/dialog.h"

inline constexpr COLORREF kSkinBackground = RGB(237, 237, 237);
inline constexpr COLORREF kSkinFrame = RGB(182, 182, 182);

class CSkinDialog : public CDialog {
 public:
  using CDialog::CDialog;

  // CTLCOLOR_DLG and CTLCOLOR_STATIC get the grey; other requests the default.
  const CBrush* OnCtlColor(CDC* dc, CWnd* control, unsigned ctlColor) override;

 protected:
  void OnPaint(CDC& dc) override;

 private:
  std::unique_ptr<CBrush> background_;
};
