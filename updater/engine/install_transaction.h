// Putting a set of files in place all or nothing: each installed file is
// renamed aside (which Windows allows even while a process maps it), the new
// one takes its name, and the aside copies go only once the whole set is in.
// Every step can be taken again from any state a kill left, so that the
// next start finishes or undoes the set from its journal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/install_journal.h"

struct InstallStep {
  std::wstring temporary;  // the new content, written and flushed
  std::wstring destination;
  std::wstring aside;      // where the installed file waits
  std::uint32_t crc = 0;   // of the new content
  bool replaces = false;   // an installed file stood at the destination
  bool readOnly = false;
};

// The steps of a journal's set, with the names its run gave them.
std::vector<InstallStep> StepsOf(const InstallJournal& journal);

class InstallTransaction {
 public:
  explicit InstallTransaction(std::vector<InstallStep> steps) : steps_(std::move(steps)) {}

  // Whether every new file is still at its temporary with its content, or
  // already in place: then the set can be completed.
  bool CanComplete() const;
  // Puts every file in place in order; `placed` hears of each. On a failure
  // puts back every file replaced and gives false, `cause` naming the file
  // and why.
  template <class Placed>
  bool Apply(Placed placed) {
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      if (!Place(steps_[i])) {
        failed_ = i;
        RollBack();
        return false;
      }
      placed(i);
    }
    return true;
  }
  bool Apply() {
    return Apply([](std::size_t) {});
  }
  // Puts back every installed file that was replaced, removes the new ones
  // and the temporaries.
  void RollBack();
  // Removes the aside copies; one still in use is marked for deletion at the
  // next system start and given back, for the next run to remove.
  std::vector<std::wstring> RemoveAsides() const;

  const std::vector<InstallStep>& steps() const { return steps_; }
  std::size_t failed() const { return failed_; }
  const std::wstring& cause() const { return cause_; }

 private:
  bool Place(const InstallStep& step);
  bool Fail(const InstallStep& step, const std::wstring& why);

  std::vector<InstallStep> steps_;
  std::size_t failed_ = 0;
  std::wstring cause_;
};
