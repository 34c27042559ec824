#include "release_checks.h"

#include <cwchar>
#include <cwctype>
#include <map>

#include "archive/zip_writer.h"
#include "engine/installed_path_rules.h"
#include "engine/programs_installed_aside.h"
#include "platform/resolved_path.h"
#include "platform/text_convert.h"
#include "release_limits.h"

namespace {

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

// Windows counts paths in UTF-16 units.
std::size_t Units(const std::wstring& text) { return platform::WideToUtf16(text).size(); }

// iswspace depends on the C locale, which may not count the ideographic space U+3000, so that one
// is tested by itself.
bool HasWhiteSpace(const std::wstring& text) {
  for (wchar_t c : text)
    if (std::iswspace(static_cast<wint_t>(c)) || c == L'\u3000') return true;
  return false;
}

// Covers carriage return and line feed, which would break the path's manifest line in two.
bool HasControl(const std::wstring& text) {
  for (wchar_t c : text)
    if (std::iswcntrl(static_cast<wint_t>(c))) return true;
  return false;
}

std::size_t InstalledPathLength(const ReleaseFile& file) {
  return kAssumedInstallFolderLength + 1 + Units(file.relative) + (MayBeInstalledAside(file.name) ? 4 : 0);
}

// Every reason why the updater would mishandle the file.
std::vector<std::string> NameProblems(const ReleaseFile& file) {
  const std::wstring& path = file.relative;
  std::vector<std::string> problems;
  auto check = [&](bool bad, const std::string& problem) {
    if (bad) problems.push_back(problem);
  };
  check(HasControl(path), "the path holds a control character");
  check(HasWhiteSpace(file.name), "the name holds white space (the updater cuts the package address there)");
  check(path.find(L'=') != std::wstring::npos, "the path holds \"=\" (its manifest line would not be read)");
  check(path.find(L'\\') != std::wstring::npos, "the path holds a backslash (the manifest's folder separator)");
  check(path.find(L"@appdir@") != std::wstring::npos || path.find(L"@downloadroot@") != std::wstring::npos,
        "the path holds a placeholder of the manifest");
  std::string encoded;
  check(!platform::WideToCp936(path, encoded), "the path cannot be written in code page 936");
  // What the updater refuses before it fetches anything.
  const std::wstring unholdable = InstalledRelativePathProblem(path);
  check(!unholdable.empty(), Utf8(unholdable));
  check(!ZipWriter::OneEntryFits(file.size, file.name),
        "the file is too large for a package (about 4 GiB or more would need ZIP64, which the updater cannot read)");
  const std::size_t installed = InstalledPathLength(file);
  check(installed > platform::kMaxPathLength,
        "the installed path would be " + std::to_string(installed) + " characters with an " +
            std::to_string(kAssumedInstallFolderLength) + "-character installation folder (at most " +
            std::to_string(platform::kMaxPathLength) + ")");
  const std::size_t url = kAssumedDownloadRootLength + 1 + Units(file.name) + 4;
  check(url > platform::kMaxPathLength, "the package address would be " + std::to_string(url) + " characters with a " +
                                 std::to_string(kAssumedDownloadRootLength) + "-character download root (at most " +
                                 std::to_string(platform::kMaxPathLength) + ")");
  return problems;
}

// The files an option's FILE names: the one with that relative path, or,
// for a bare name, the one with that name.
ReleaseFile* FindFile(std::vector<ReleaseFile>& files, const std::wstring& wanted) {
  // A file at the top has a relative path equal to its name, so a bare name finds it too. Of
  // several files with one name the first is taken; CheckReleaseFiles reports such names. The
  // pointer is good only until the vector changes size.
  const bool bare = wanted.find(L'/') == std::wstring::npos;
  for (ReleaseFile& file : files)
    if ((bare ? file.name : file.relative) == wanted) return &file;
  return nullptr;
}

// Parameter text the updater makes of an action: without its markers, and
// for a register action with the quoted installed path in place of "@filename@".
std::size_t CommandLength(const ReleaseFile& file, const std::wstring& action) {
  // Both flags are read from the whole action, before the markers are erased from the copy.
  const bool inSystemFolder = action.find(L"@system32@") != std::wstring::npos;
  const bool isRegister = action.find(L"regsvr32") != std::wstring::npos;
  std::wstring rest = action;
  for (const wchar_t* marker : {L"@system32@", L"regsvr32"})
    for (std::size_t at; (at = rest.find(marker)) != std::wstring::npos;) rest.erase(at, std::wcslen(marker));
  std::size_t markers = 0;
  for (std::size_t at = 0; (at = rest.find(L"@filename@", at)) != std::wstring::npos; at += 10) ++markers;
  // The 2 is for the quotes. The system folder takes the bare name, without subfolders; a run
  // action only loses its "@filename@", so it adds 0.
  const std::size_t installed = !isRegister     ? 0
                                : inSystemFolder ? kAssumedSystemFolderLength + 1 + Units(file.name) + 2
                                                 : InstalledPathLength(file) + 2;
  // "regsvr32" with three " @filename@" for a.dll leaves 33 characters: 33 - 30 + 3 * (120 + 1 + 5
  // + 2) = 387.
  return Units(rest) - markers * 10 + markers * installed;
}

}  // namespace

std::vector<std::string> CheckReleaseFiles(const std::vector<ReleaseFile>& files) {
  std::vector<std::string> problems;
  std::map<std::wstring, const ReleaseFile*> byName;
  for (const ReleaseFile& file : files) {
    for (const std::string& problem : NameProblems(file)) problems.push_back(Utf8(file.relative) + ": " + problem);
    // emplace keeps the first file of a name, so a third one is reported against the first as
    // well.
    auto [it, added] = byName.emplace(file.name, &file);
    if (!added)
      problems.push_back(Utf8(file.relative) + ": the name is also used by " + Utf8(it->second->relative) +
                         " (packages lie side by side by name)");
  }
  return problems;
}

std::vector<std::string> AssignActions(std::vector<ReleaseFile>& files, const PublishOptions& options) {
  std::vector<std::string> problems;
  // Keyed by address, so `files` must not grow or be reordered in this function.
  std::map<ReleaseFile*, std::wstring> given;  // the option that set a file's action
  auto assign = [&](const ActionRequest& request, const wchar_t* option) {
    ReleaseFile* file = FindFile(files, request.file);
    if (!file) {
      problems.push_back(Utf8(request.file) + ": " + Utf8(option) + " names no file of the build folder");
      return;
    }
    // The first action stays; a second request is reported even if it asks for the same.
    if (!given.emplace(file, option).second) {
      problems.push_back(Utf8(file->relative) + ": given two actions");
      return;
    }
    file->action = request.action;
  };
  for (const ActionRequest& request : options.runs) assign(request, L"--run");
  for (const ActionRequest& request : options.registers) assign(request, L"--register");

  // Must come after the runs and registers, which overwrite the action and would drop the marker.
  for (const std::wstring& name : options.system32) {
    ReleaseFile* file = FindFile(files, name);
    if (!file) {
      problems.push_back(Utf8(name) + ": --system32 names no file of the build folder");
      continue;
    }
    // Keeps the marker single when the action already holds it or the option is repeated.
    if (file->action.find(L"@system32@") == std::wstring::npos)
      file->action = file->action.empty() ? L"@system32@" : file->action + L" @system32@";
  }

  for (const ReleaseFile& file : files) {
    if (file.action.empty()) continue;
    std::string encoded;
    if (!platform::WideToCp936(file.action, encoded)) {
      problems.push_back(Utf8(file.relative) + ": the action cannot be written in code page 936");
      continue;
    }
    const std::size_t line = std::wcslen(L"action=") + Units(file.action);
    const std::size_t length = CommandLength(file, file.action);
    // The line can be too long while the parameters fit: "@filename@ " with 250 letters makes a
    // line of 268 but parameters of 251.
    if (line > platform::kMaxPathLength)
      problems.push_back(Utf8(file.relative) + ": the action line would be " + std::to_string(line) +
                         " characters (at most " + std::to_string(platform::kMaxPathLength) + ")");
    else if (length > platform::kMaxPathLength)
      problems.push_back(Utf8(file.relative) + ": the action's parameters would be " + std::to_string(length) +
                         " characters (at most " + std::to_string(platform::kMaxPathLength) + ")");
  }
  return problems;
}

// Equal folders count as inside.
bool FolderIsInside(const std::wstring& inner, const std::wstring& outer) {
  const std::wstring in = platform::ResolvedPath(inner), out = platform::ResolvedPath(outer);
  if (in == out) return true;
  // The closing slash keeps "/b/build-out" out of "/b/build". The root already ends in one, and
  // "//" would match no resolved path.
  const std::wstring prefix = out == L"/" ? out : out + L"/";
  return in.compare(0, prefix.size(), prefix) == 0;
}
