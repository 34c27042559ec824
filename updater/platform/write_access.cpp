#include "platform/write_access.h"

#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/path_separator.h"
#include "platform/temporary_path.h"

namespace platform {

bool CanChangeFilesIn(const std::wstring& folder, std::wstring& cause) {
  std::wstring existing = folder;
  while (!IsDirectory(existing)) {
    const std::wstring above = FolderOf(existing);
    if (above == existing || above == L"." || above.empty()) break;
    existing = above;
  }
  // Short names of their own, the same at every run: one a killed run left is taken again.
  const std::wstring probe = TemporaryPathFor(existing + kPathSeparator + L"LMUpdate rights probe");
  const std::wstring renamed = TemporaryPathFor(existing + kPathSeparator + L"LMUpdate rights probe, renamed");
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
