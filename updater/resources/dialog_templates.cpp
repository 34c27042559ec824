/*
 * Keeps the layouts of two dialogs in constant tables and finds one by its number. Each template
 * refers to its control array without copying it, so the arrays stand before kTemplates. All the
 * tables exist for the program's whole life, which keeps a returned pointer valid.
 */
#include "resources/dialog_template.h"

#include <array>

#include "resources/resource.h"

namespace {

constexpr std::uint32_t kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t kStatic = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;

constexpr std::array kMsgDialogControls{
    ControlTemplate{IDOK, ControlClass::Button, kButton | BS_DEFPUSHBUTTON, 40, 65, 50, 14, L"确定"},
    ControlTemplate{IDCANCEL, ControlClass::Button, kButton | BS_PUSHBUTTON, 114, 65, 50, 14, L"取消"},
    ControlTemplate{IDC_MSG_TITLE, ControlClass::Static, kStatic, 7, 6, 165, 8, L"消息头"},
    ControlTemplate{IDC_MSG_TEXT, ControlClass::Static, kStatic, 17, 25, 183, 32, L"消息体"},
};

// Positions are dialog units of the template's own base units. The progress bar at 16, 28 with
// base units 6 x 12 starts at pixel 16 * 6 / 4 = 24 across and 28 * 12 / 8 = 42 down.
constexpr std::array kInstallDialogControls{
    ControlTemplate{IDCANCEL, ControlClass::Button, kButton | BS_PUSHBUTTON, 73, 62, 50, 14, L"取消"},
    ControlTemplate{IDC_MAIN_TEXT, ControlClass::Static, WS_CHILD | WS_VISIBLE | SS_LEFT, 34, 15, 153, 8,
                    L"正在更新程序，请稍候！"},
    ControlTemplate{IDC_STATUS_TEXT, ControlClass::Static, WS_CHILD | WS_VISIBLE | SS_LEFT, 15, 49, 73, 8,
                    L"正在连接服务器。。。"},
    ControlTemplate{IDC_PROGRESS, ControlClass::Button, kButton | BS_PUSHBUTTON, 16, 28, 175, 7, L""},
};

// 宋体 at 9 points has base units of 6 x 13 pixels, at 8 points 6 x 12.
constexpr std::array kTemplates{
    DialogTemplate{IDD_MSG_DIALOG, WS_POPUP | DS_SETFONT, 0, 0, 212, 85, L"宋体", 9, 400, {6, 13},
                   kMsgDialogControls},
    DialogTemplate{IDD_INSTALL_DIALOG, WS_POPUP | DS_SETFONT, 0, 0, 217, 83, L"宋体", 8, 400, {6, 12},
                   kInstallDialogControls},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& t : kTemplates) {
    if (t.id == id) return &t;
  }
  return nullptr;
}
