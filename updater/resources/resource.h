// Numbers of the program's resources and of the controls in its dialog templates.
#pragma once

inline constexpr int IDB_BUTTON_LEFT = 145;
inline constexpr int IDB_BUTTON_MIDDLE = 146;
inline constexpr int IDB_BUTTON_RIGHT = 147;

inline constexpr int IDD_MSG_DIALOG = 148;
inline constexpr int IDD_INSTALL_DIALOG = 150;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_MSG_TITLE = 1017;
inline constexpr int IDC_MSG_TEXT = 1018;
inline constexpr int IDC_PROGRESS = 1024;
inline constexpr int IDC_MAIN_TEXT = 1026;
inline constexpr int IDC_STATUS_TEXT = 1027;
