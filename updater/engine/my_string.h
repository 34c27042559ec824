// In-place text operations of the engine.
#pragma once

#include <string>
#include <string_view>

class CMyString {
 public:
  virtual ~CMyString() = default;

  // Every occurrence of `find` (not empty) replaced, left to right, without overlap.
  std::wstring& ReplaceAll(std::wstring& text, std::wstring_view find,
                           std::wstring_view replacement) const;
  // The part of `text` that starts one unit after the first `first` and ends
  // before the next `second`; `out` is set only for a part of 1 to 259 units.
  // Null when a marker is missing or not found.
  std::wstring* TextBetween(std::wstring& out, std::wstring_view text, const wchar_t* first,
                            const wchar_t* second) const;
  // Hexadecimal digits of either case; 0 for an empty text or any other unit.
  double HexToNumber(std::wstring_view text) const;
  std::wstring& ToUpper(std::wstring& text) const;
};

// Removes the run of U+0020 spaces at the start.
std::wstring& TrimLeadingSpaces(std::wstring& text);
// Removes every U+0020 space.
std::wstring& RemoveSpaces(std::wstring& text);
