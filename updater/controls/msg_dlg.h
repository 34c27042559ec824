// The modal prompt: a header line, a message body, "确定" and, unless told
// otherwise, "取消", in the light-grey style with an inner box below the
// 28-pixel header band.
#pragma once

#include <string>

#include "controls/my_button.h"
#include "controls/skin_dialog.h"
#include "controls/static_text.h"

class CMsgDlg : public CSkinDialog {
 public:
  CMsgDlg();

  // showCancel 0 hides "取消"; Esc still ends the dialog with IDCANCEL.
  void SetMessage(const std::wstring& title, const std::wstring& text, int showCancel);

 protected:
  void DoDataExchange() override;
  bool OnInitDialog() override;
  void OnPaint(CDC& dc) override;

 private:
  std::wstring title_;
  std::wstring text_;
  CStatic body_;
  CMyButton okButton_;
  CMyButton cancelButton_;
  CStatic header_;
  int showCancel_ = 1;
};
