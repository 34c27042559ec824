#include "platform/write_access.h"

#include <array>

#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/path_separator.h"
#include "platform/temporary_path.h"

namespace platform {

namespace {

std::wstring ExistingFolder(const std::wstring& folder) {
  std::wstring existing = folder;
  while (!IsDirectory(existing)) {
    const std::wstring above = FolderOf(existing);
    if (above == existing || above == L"." || above.empty()) break;
    existing = above;
  }
  return existing;
}

}  // namespace

std::array<std::wstring, 2> RightsProbeFiles(const std::wstring& folder) {
  // Short names of their own, the same at every run: one a killed run left is taken again.
  const std::wstring existing = ExistingFolder(folder);
  return {TemporaryPathFor(existing + kPathSeparator + L"LMUpdate rights probe"),
          TemporaryPathFor(existing + kPathSeparator + L"LMUpdate rights probe, renamed")};
}

bool CanChangeFilesIn(const std::wstring& folder, std::wstring& cause) {
  const std::wstring existing = ExistingFolder(folder);
  // References, not a structured binding: clang 14 cannot capture those in the lambda below.
  const std::array<std::wstring, 2> probes = RightsProbeFiles(folder);
  const std::wstring& probe = probes[0];
  const std::wstring& renamed = probes[1];
  DeleteFile(probe);
  DeleteFile(renamed);
  auto refused = [&](const wchar_t* step) {
    cause = std::wstring(L"cannot ") + step + L" a file in " + existing + L": " + LastErrorText();
    DeleteFile(probe);
    return false;
  };
  if (!File::Open(probe, File::Mode::CreateNew, 0600).IsOpen()) return refused(L"create");
  if (!RenameFile(probe, renamed)) return refused(L"rename");
  if (!DeleteFile(renamed)) return refused(L"delete");
  return true;
}

}  // namespace platform
