/*
 * Judges install paths as text, without touching a disk, and gives the first problem as a sentence
 * or an empty string. InstalledRelativePathProblem cuts the path at either separator and passes
 * each name to NameProblem, telling it whether the name is the last. InstalledPathLengthProblem
 * measures the whole path, and neither check calls the other.
 */
#include "engine/installed_path_rules.h"

#include <array>

#include "log/outside_text.h"
#include "platform/ascii_case.h"
#include "platform/path_limit.h"
#include "platform/text_convert.h"

namespace {

// Windows opens these as devices in any folder, with any extension.
constexpr std::array<std::wstring_view, 28> kDeviceNames = {
    L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3", L"COM4", L"COM5", L"COM6",
    L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5", L"LPT6", L"LPT7",
    L"LPT8", L"LPT9", L"COM\u00B9", L"COM\u00B2", L"COM\u00B3", L"LPT\u00B9", L"LPT\u00B2", L"LPT\u00B3",
};

// The separators are not listed because the path is split at them before a name gets here.
constexpr std::wstring_view kForbiddenCharacters = L"<>:\"|?*";

std::wstring Quoted(std::wstring_view name) { return L"\"" + OutsideText(name) + L"\""; }

bool IsDeviceName(std::wstring_view name) {
  // Only the part before the first dot counts, less trailing spaces: "aux .log" gives "aux" and
  // matches, "com10.dll" gives "com10" and does not.
  std::wstring_view base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  for (std::wstring_view device : kDeviceNames)
    if (platform::EqualIgnoringAsciiCase(base, device)) return true;
  return false;
}

std::wstring NameProblem(std::wstring_view name, bool fileName) {
  // Has to come before the trailing dot test, which would refuse both.
  if (name == L"." || name == L"..") return {};
  const std::size_t bytes = platform::WideToUtf8(name).size();
  if (!fileName && bytes > kMaxInstalledNameBytes)
    return Quoted(name) + L" is " + std::to_wstring(bytes) + L" bytes long (a file system holds " +
           std::to_wstring(kMaxInstalledNameBytes) + L")";
  // 247 bytes plus the 8 of ".acm.tmp" make exactly 255; 248 would make 256.
  if (fileName && bytes > kMaxInstalledFileNameBytes)
    return Quoted(name) + L" is " + std::to_wstring(bytes) +
           L" bytes long; with the working folder's \".acm.tmp\" it would pass a file system's " +
           std::to_wstring(kMaxInstalledNameBytes) + L" (at most " + std::to_wstring(kMaxInstalledFileNameBytes) + L")";
  for (wchar_t c : name) {
    if (c < 0x20) return Quoted(name) + L" holds a control character";
    if (kForbiddenCharacters.find(c) != std::wstring_view::npos)
      return Quoted(name) + L" holds \"" + std::wstring(1, c) + L"\", which Windows does not allow in a name";
  }
  if (IsDeviceName(name)) return Quoted(name) + L" is a device name on Windows";
  // A doubled separator yields an empty name, on which back() is undefined.
  if (!name.empty() && (name.back() == L'.' || name.back() == L' '))
    return Quoted(name) + L" ends with a " + (name.back() == L'.' ? L"dot" : L"space") +
           L", which Windows drops";
  return {};
}

}  // namespace

std::wstring InstalledRelativePathProblem(std::wstring_view relative) {
  while (!relative.empty()) {
    const std::size_t end = relative.find_first_of(L"/\\");
    std::wstring problem = NameProblem(relative.substr(0, end), end == std::wstring_view::npos);
    if (!problem.empty()) return problem;
    relative = end == std::wstring_view::npos ? std::wstring_view() : relative.substr(end + 1);
  }
  return {};
}

std::wstring InstalledPathLengthProblem(std::wstring_view path) {
  // Where wchar_t has 32 bits, path.size() would count a character beyond the BMP once instead of
  // twice.
  const std::size_t units = platform::WideToUtf16(path).size();
  if (units <= platform::kMaxPathLength) return {};
  return L"the installed path would be " + std::to_wstring(units) + L" characters (Windows takes at most " +
         std::to_wstring(platform::kMaxPathLength) + L")";
}
