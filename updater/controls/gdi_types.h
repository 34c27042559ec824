// Value types and constants of the drawing layer, with the meanings and
// numbers of the original platform.
#pragma once

#include <cstdint>

// Red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>(r & 0xFF) | static_cast<COLORREF>(g & 0xFF) << 8 |
         static_cast<COLORREF>(b & 0xFF) << 16;
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// Right and bottom are exclusive.
struct RECT {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const RECT&) const = default;
};

struct SIZE {
  int cx, cy;
};

struct POINT {
  int x, y;
};

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

inline constexpr unsigned BS_SOLID = 0;
inline constexpr unsigned BS_NULL = 1;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_EXPANDTABS = 0x40;

inline constexpr unsigned ODS_SELECTED = 0x1;
inline constexpr unsigned ODS_DISABLED = 0x4;
inline constexpr unsigned ODS_FOCUS = 0x10;

inline constexpr unsigned CTLCOLOR_BTN = 3;
inline constexpr unsigned CTLCOLOR_DLG = 4;
inline constexpr unsigned CTLCOLOR_STATIC = 6;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// The system's colour of dialog faces.
inline constexpr COLORREF kColor3DFace = RGB(240, 240, 240);

// What the platform reports when a resource number is unknown.
inline constexpr long ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
