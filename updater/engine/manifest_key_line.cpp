/*
 * Matches one manifest line against an expected key and hands back its value.
 */
#include "engine/manifest_key_line.h"

#include "engine/my_string.h"

bool ReadManifestKeyValue(const std::wstring& line, const wchar_t* key, std::wstring& value, bool trimValue) {
  value.clear();
  std::size_t equals = line.rfind(L'=');
  std::wstring candidate = line.substr(0, equals);
  // Without "=" the line keeps its blanks: "src" matches, " src" does not.
  if (equals != std::wstring::npos) RemoveSpaces(candidate);
  if (candidate != key) return false;
  if (equals != std::wstring::npos) value.assign(line, equals + 1);
  if (trimValue) TrimLeadingSpaces(value);
  return true;
}
