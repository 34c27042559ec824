// The manifest parser of the engine: tasks of Update.ini into update records.
#include <string_view>
#include <utility>

#include "engine/installed_path_rules.h"
#include "engine/manifest_key_line.h"
#include "engine/manifest_line_reader.h"
#include "engine/programs_installed_aside.h"
#include "engine/installed_path.h"
#include "engine/update_engine.h"
#include "log/log.h"
#include "log/outside_text.h"
#include "log/wide_format.h"
#include "net/url_parts.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/path_limit.h"
#include "platform/path_separator.h"

namespace {

// Longest crc text a record accepts: 41 zeros and 8 digits pass, one more zero is refused.
constexpr std::size_t kMaxCrcText = 49;

const wchar_t kTooLong[] = L"a text is too long";
const wchar_t kOutside[] = L"the target is not a file inside the install folder";
const wchar_t kWideCrc[] = L"the crc is not a 32-bit number";
// This is 2 to the power of 32, the first value that no longer fits: ffffffff passes, 100000000 is
// refused.
constexpr double kCrcLimit = 4294967296.0;

bool IsPlainFileName(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(platform::kPathSeparators) == std::wstring_view::npos;
}

// `path` names something below `folder`: it starts with the folder and a
// separator, and no segment after that climbs up.
bool LiesInside(std::wstring_view path, const std::wstring& folder) {
  // The separator test keeps a sibling out: for the folder /opt/app, the path /opt/app2/x shares
  // the prefix but has "2" where the separator must be. The size test comes first so that the
  // index is in range.
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0 ||
      path[folder.size()] != platform::kPathSeparator)
    return false;
  std::wstring_view rest = path.substr(folder.size() + 1);
  while (!rest.empty()) {
    std::size_t slash = rest.find(platform::kPathSeparator);
    // Whole segments are compared, so "a..b" passes. One ".." is enough to refuse, even where the
    // path would come back inside the folder.
    if (rest.substr(0, slash) == L"..") return false;
    rest = slash == std::wstring_view::npos ? std::wstring_view() : rest.substr(slash + 1);
  }
  return true;
}

}  // namespace

bool CUpdateEngine::ParseManifest(int& changedCount) {
  LMU_LOG(L"begin to pharse the ini file");
  if (!manifestReady && !DownloadManifest()) return false;
  // The very bytes that were checked, never the file read again.
  if (!manifestBytes) {
    LMU_LOG(L"the ini pharse failed");
    LMU_LOG(L"cause: %s", manifestCause.c_str());
    // A manifest that cannot be read fails the run like one that cannot be fetched.
    manifestReady = 0;
    return false;
  }
  installedCrcs.clear();
  taskRefusal.clear();
  int added = 0;
  const std::wstring systemFolder = platform::SystemFolder();
  ManifestLineReader lines(*manifestBytes);
  std::wstring value;
  while (!lines.AtEnd()) {
    if (!ReadKeyValue(lines.Next(), L"src", value, true)) continue;
    UpdateFileInfo record;
    const wchar_t* refusal = nullptr;

    if (!ReadKeyValue(lines.Next(), L"url", value, true) ||
        value.find(L"@downloadroot@") == std::wstring::npos)
      continue;
    stringOps.ReplaceAll(value, L"@downloadroot@", downloadRoot);
    value += L".acm";
    record.url = stringOps.ReplaceAll(value, L" ", L"%20");
    if (record.url.size() > platform::kMaxPathLength) refusal = kTooLong;

    if (!ReadKeyValue(lines.Next(), L"targetpath", value, true) ||
        value.find(L"@appdir@") == std::wstring::npos)
      continue;
    std::wstring target = value;
    stringOps.ReplaceAll(value, L"@appdir@", installFolder);
    // The manifest separates names with '\'; a setup path on Windows may hold either separator.
    stringOps.ReplaceAll(value, L"\\", platform::kPathSeparatorText);
    value = platform::WithNativeSeparators(value);
    const std::wstring folder = platform::WithNativeSeparators(installFolder);
    std::size_t slash = value.rfind(platform::kPathSeparator);
    record.fileName = slash == std::wstring::npos ? std::wstring() : value.substr(slash + 1);
    record.localPath = IsInstalledAside(record.fileName) ? value + L".tmp" : value;
    stringOps.TextBetween(record.subFolder, record.localPath, folder.c_str(), record.fileName.c_str());
    const bool inside = LiesInside(value, folder) && IsPlainFileName(record.fileName);
    if (!inside) refusal = kOutside;
    const std::wstring relative = inside ? value.substr(folder.size() + 1) : std::wstring();

    if (!ReadKeyValue(lines.Next(), L"length", value, true)) continue;
    record.length = static_cast<std::int32_t>(std::wcstol(value.c_str(), nullptr, 10));
    if (!ReadKeyValue(lines.Next(), L"zipsize", value, true)) continue;
    record.zipSize = static_cast<std::int32_t>(std::wcstol(value.c_str(), nullptr, 10));
    if (!ReadKeyValue(lines.Next(), L"crc", value, true)) continue;
    record.crcText = value;
    // No file can have a checksum beyond 32 bits: such a task could never be installed.
    double crc = stringOps.HexToNumber(value);
    if (crc >= kCrcLimit) refusal = kWideCrc;
    record.crc = crc < kCrcLimit ? static_cast<std::uint32_t>(crc) : 0;
    if (record.crcText.size() > kMaxCrcText) refusal = kTooLong;

    if (ReadKeyValue(lines.Next(), L"action", value, false)) {
      record.inSystemFolder = value.find(L"@system32@") != std::wstring::npos;
      stringOps.ReplaceAll(value, L"@system32@", L"");
      record.isRegister = value.find(L"regsvr32") != std::wstring::npos;
      if (record.isRegister) {
        stringOps.ReplaceAll(value, L"regsvr32", L"");
        // Quoted: a folder name with blanks would else split the path into several arguments.
        record.command =
            stringOps.ReplaceAll(value, L"@filename@", platform::QuotedArgument(InstalledPath(record, systemFolder)));
      } else {
        record.isRun = value.find(L"@filename@") != std::wstring::npos;
        if (record.isRun) record.command = stringOps.ReplaceAll(value, L"@filename@", L"");
      }
      if (record.command.size() > platform::kMaxPathLength) refusal = kTooLong;
    }

    // What the manifest allows but some client's file system cannot hold
    // fails the whole run: skipping it would report a success that is none.
    if (inside) {
      std::wstring unholdable = InstalledRelativePathProblem(relative);
      if (unholdable.empty()) unholdable = InstalledPathLengthProblem(InstalledPath(record, systemFolder));
      // A system-folder task keeps its place below the installation: its run action starts it there.
      if (unholdable.empty() && record.inSystemFolder) unholdable = InstalledPathLengthProblem(record.localPath);
      if (!unholdable.empty()) {
        taskRefusal = L"the task(" + OutsideText(target) + L") cannot be installed: " + unholdable;
        LMU_LOG(L"cause: %s", taskRefusal.c_str());
        updateList.Clear();
        changedCount -= added;
        return false;
      }
    }
    if (refusal) {
      LMU_LOG(L"the task(%s) is refused: %s", OutsideText(target).c_str(), refusal);
      continue;
    }
    if (NeedsUpdate(record.subFolder, record.fileName, record.crcText, record.inSystemFolder)) {
      LMU_LOG(L"the file(%s) need to update, url = \"%s\"", OutsideText(record.fileName).c_str(),
              AddressForLog(record.url).c_str());
      updateList.Append(std::move(record));
      ++changedCount;
      ++added;
    }
  }
  LMU_LOG(L"the ini file pharse success and filepaht = %s", manifestPath.c_str());
  return true;
}

bool CUpdateEngine::ReadKeyValue(const std::wstring& line, const wchar_t* key, std::wstring& value,
                                 bool trimValue) const {
  return ReadManifestKeyValue(line, key, value, trimValue);
}

bool CUpdateEngine::NeedsUpdate(const std::wstring& subFolder, const std::wstring& fileName,
                                const std::wstring& crcText, bool inSystemFolder) const {
  // Looks at the installed program under its real name, not at the ".tmp" beside it.
  std::wstring installed = inSystemFolder ? platform::SystemFolder() + L"/" + fileName
                                          : installFolder + L"/" + subFolder + fileName;
  if (!FileExists(installed)) return true;
  // "%x" writes lower case without leading zeros, and texts are compared: "00abcdef" or "ABCDEF"
  // counts as changed even when the number is equal.
  return FormatWide(L"%x", InstalledCrc(installed)) != crcText;
}

// Reads a file once per parse and remembers the result by path. A file changed after that still
// reports the old checksum until ParseManifest clears the map.
std::uint32_t CUpdateEngine::InstalledCrc(const std::wstring& path) const {
  const auto known = installedCrcs.find(path);
  if (known != installedCrcs.end()) return known->second;
  return installedCrcs[path] = checksum.FileCrc(path);
}

bool CUpdateEngine::FileExists(const std::wstring& path) const { return platform::PathExists(path); }
