// A dialog template: the window and its controls in dialog units, and the
// template font with the base units it stands for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t DS_SETFONT = 0x40;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr std::uint32_t BS_OWNERDRAW = 0xB;
inline constexpr std::uint32_t BS_TYPEMASK = 0xF;
inline constexpr std::uint32_t SS_LEFT = 0x0;

enum class ControlClass { Button, Static };

struct ControlTemplate {
  int id;
  ControlClass controlClass;
  std::uint32_t style;
  int x, y, cx, cy;
  std::wstring_view text;
};

// The horizontal and vertical base units of the template font: a dialog unit
// is a quarter of the first and an eighth of the second, in pixels.
struct DialogBaseUnits {
  int cx, cy;
};

struct DialogTemplate {
  int id;
  std::uint32_t style;
  int x, y, cx, cy;
  std::wstring_view fontFace;
  int pointSize;
  int weight;
  DialogBaseUnits baseUnits;
  std::span<const ControlTemplate> controls;
};

// Null when the program has no template of that number.
const DialogTemplate* FindDialogTemplate(int id);
