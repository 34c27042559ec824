// The install journal is read back at the next start, from a folder others
// may write to: any bytes must parse without harm, and a journal kept may
// name nothing outside the installation and system folders.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/install_journal.h"
#include "platform/path_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const JournalRoots roots{{L"/inst/lumora", L"/sys"}};
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<InstallJournal> journal = ParseInstallJournal(bytes, roots);
  if (!journal) return 0;
  if (journal->id.size() != 16) std::abort();
  for (const std::wstring& path : journal->madeFiles)
    if (!roots.Holds(path) || platform::NameOf(path).compare(0, 3, L"lmu") != 0) std::abort();
  for (const std::wstring& path : journal->madeFolders)
    if (!roots.Holds(path)) std::abort();
  for (const JournalFile& file : journal->files)
    if (!roots.Holds(file.destination) || !journal->committed) std::abort();
  for (const JournalAction& action : journal->actions) {
    bool inSet = false;
    for (const JournalFile& file : journal->files) inSet = inSet || file.destination == action.file;
    if (!inSet) std::abort();
  }
  if (journal->committed && (journal->files.empty() || journal->started.size() != journal->actions.size()))
    std::abort();
  // What it holds writes back to a journal that reads the same.
  std::string again = JournalBeginText(*journal);
  if (journal->committed) again += JournalCommitText(*journal);
  const std::optional<InstallJournal> reread = ParseInstallJournal(again, roots);
  if (!reread || reread->files.size() != journal->files.size() || reread->madeFiles != journal->madeFiles ||
      reread->madeFolders != journal->madeFolders || reread->actions.size() != journal->actions.size())
    std::abort();
  return 0;
}
