/*
 * Puts a set of files in place by renames, or undoes it, reading how far each step got from what
 * lies on disk instead of from a stored state. StepsOf derives the same names again from the
 * journal, and Apply calls Place for each step and RollBack at the first failure. RemoveAsides has
 * to come last, because RollBack restores the old files from the aside copies.
 */
#include "engine/install_transaction.h"

#include "engine/crc_ex.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/temporary_path.h"

namespace {

bool HasContent(const std::wstring& path, std::uint32_t crc) {
  return platform::PathExists(path) && !platform::IsDirectory(path) && CRC_Ex().CheckFile(path, crc);
}

}  // namespace

std::vector<InstallStep> StepsOf(const InstallJournal& journal) {
  std::vector<InstallStep> steps;
  for (const JournalFile& file : journal.files)
    steps.push_back({platform::TemporaryPathFor(file.destination), file.destination,
                     AsidePathFor(file.destination, journal.id), file.crc, file.replaces, file.readOnly});
  return steps;
}

bool InstallTransaction::CanComplete() const {
  for (const InstallStep& step : steps_) {
    // A temporary that exists must be whole even if the destination already matches, because Place
    // would rename it over the destination.
    const bool waiting = platform::PathExists(step.temporary);
    if (waiting ? !HasContent(step.temporary, step.crc) : !HasContent(step.destination, step.crc)) return false;
  }
  return true;
}

bool InstallTransaction::Fail(const InstallStep& step, const std::wstring& why) {
  cause_ = step.destination + L": " + why;
  return false;
}

bool InstallTransaction::Place(const InstallStep& step) {
  if (!platform::PathExists(step.temporary)) {
    // Placed by the run a kill ended.
    if (HasContent(step.destination, step.crc)) return true;
    return Fail(step, L"the new file is gone");
  }
  if (platform::IsDirectory(step.destination)) return Fail(step, L"a folder stands there");
  // An aside copy already there holds the installed file from an earlier attempt, so it is not
  // overwritten.
  if (platform::PathExists(step.destination) && !platform::PathExists(step.aside) &&
      !platform::RenameFile(step.destination, step.aside))
    return Fail(step, platform::LastErrorText());
  if (!platform::RenameFile(step.temporary, step.destination)) return Fail(step, platform::LastErrorText());
  // The attribute comes last: a read-only temporary could not be flushed or replaced.
  if (step.readOnly) platform::MakeReadOnly(step.destination);
  return true;
}

void InstallTransaction::RollBack() {
  // Steps that Place never reached are walked too, so their temporaries go as well.
  for (std::size_t i = steps_.size(); i-- > 0;) {
    const InstallStep& step = steps_[i];
    if (platform::PathExists(step.aside)) {
      platform::RenameFile(step.aside, step.destination);
    } else if (!step.replaces && !platform::PathExists(step.temporary) && HasContent(step.destination, step.crc)) {
      // Only a file this set brought is deleted: nothing stood there before, its temporary has
      // been used up and the CRC matches.
      platform::DeleteFile(step.destination);
    }
    platform::DeleteFile(step.temporary);
  }
}

std::vector<std::wstring> InstallTransaction::RemoveAsides() const {
  std::vector<std::wstring> left;
  for (const InstallStep& step : steps_) {
    // A step that replaced nothing has no aside copy, so a failed delete counts only while the
    // file still exists.
    if (platform::DeleteFile(step.aside) || !platform::PathExists(step.aside)) continue;
    platform::DeleteAtRestart(step.aside);
    left.push_back(step.aside);
  }
  return left;
}
