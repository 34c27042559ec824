/*
 * Reads an earlier manifest back into tasks that can be looked up by installed path, and derives a
 * package's name from such a path.
 */
#include "previous_manifest.h"

#include <cwchar>

#include "engine/manifest_key_line.h"
#include "engine/manifest_line_reader.h"
#include "platform/file.h"

std::optional<std::map<std::wstring, PreviousTask>> ReadPreviousManifest(const std::wstring& path) {
  platform::File file = platform::File::Open(path, platform::File::Mode::Read);
  if (!file.IsOpen()) return std::nullopt;
  ManifestLineReader lines(file);
  std::map<std::wstring, PreviousTask> tasks;
  std::wstring value, target;
  while (!lines.AtEnd()) {
    // A line with another key sends the loop back to looking for src. That passes over "task",
    // "action" and "taskend" lines, and drops a task whose keys are incomplete or out of order.
    if (!ReadManifestKeyValue(lines.Next(), L"src", value, true)) continue;
    if (!ReadManifestKeyValue(lines.Next(), L"url", value, true)) continue;
    if (!ReadManifestKeyValue(lines.Next(), L"targetpath", target, true)) continue;
    if (!ReadManifestKeyValue(lines.Next(), L"length", value, true)) continue;
    if (!ReadManifestKeyValue(lines.Next(), L"zipsize", value, true)) continue;
    PreviousTask task;
    task.zipSize = std::wcstoull(value.c_str(), nullptr, 10);
    if (!ReadManifestKeyValue(lines.Next(), L"crc", task.crcText, true)) continue;
    // A later task with the same target replaces the earlier one.
    tasks[target] = task;
  }
  return tasks;
}

std::wstring PackageNameOf(const std::wstring& targetPath) {
  // "@appdir@\bin\a.dll" gives "a.dll.acm".
  const std::size_t cut = targetPath.find_last_of(L"\\/");
  return (cut == std::wstring::npos ? targetPath : targetPath.substr(cut + 1)) + L".acm";
}
