// The install journal: what a run is about to do outside the working folder,
// on the disk before it does it, so that the next start can finish or undo
// an install that a kill or a power cut interrupted. It is read back as
// outside input: a damaged or forged journal names nothing outside the
// installation and system folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/sha256.h"
#include "platform/file.h"

// Far above the journal of any real release.
inline constexpr std::size_t kMaxJournalSize = 16u << 20;

struct JournalRelease {
  std::uint64_t serial = 0;
  crypto::Sha256Digest list{};
};

// One file of the set; its temporary and aside copy are named after it.
struct JournalFile {
  std::wstring destination;
  std::uint32_t crc = 0;   // of the new content
  bool replaces = false;   // an installed file stood there when the journal was written
  bool readOnly = false;   // loses write permission once in place
};

struct JournalAction {
  enum class Kind { Run, Register };
  Kind kind = Kind::Run;
  std::wstring file;  // a destination of the set (the component, for a registration)
  std::wstring parameters;
  bool hidden = false;
};

struct InstallJournal {
  std::wstring id;  // 16 hexadecimal digits, naming this run's aside copies
  // What the run may make outside the working folder, recorded before it is
  // made: temporaries and aside copies (by their names) and missing folders.
  std::vector<std::wstring> madeFiles;
  std::vector<std::wstring> madeFolders;
  // From the commit on: the set, the release it installs and the one it
  // replaces (when a signed one was accepted before).
  bool committed = false;
  std::optional<JournalRelease> release;
  std::optional<JournalRelease> previous;
  std::vector<JournalFile> files;
  std::vector<JournalAction> actions;
  std::vector<bool> started;  // by action, once committed
};

// The folders a journal may name: the installation's and the system folder.
struct JournalRoots {
  std::vector<std::wstring> folders;
  // `path` lies strictly below one of the folders, through plain names only.
  bool Holds(const std::wstring& path) const;
};

// The records of the journal's parts, each a line that carries its own check.
std::string JournalBeginText(const InstallJournal& journal);  // id and made
std::string JournalCommitText(const InstallJournal& journal);  // the set, then the commit
std::string JournalStartedText(std::size_t action);

// The journal `bytes` hold; nothing (with `problem` saying why) when any
// record is malformed or names something the journal may not name. A torn
// last record (a cut in the middle of a write) is left out.
std::optional<InstallJournal> ParseInstallJournal(std::string_view bytes, const JournalRoots& roots,
                                                  std::string* problem = nullptr);

// The file the journal lives in, written through.
class InstallJournalFile {
 public:
  static std::wstring PathIn(const std::wstring& workFolder);

  explicit InstallJournalFile(std::wstring path) : path_(std::move(path)) {}
  // Replaces the journal with `text` in one step, name and content on the disk.
  bool Create(std::string_view text);
  // Adds records at the end, on the disk when it returns.
  bool Append(std::string_view text);
  bool Remove();
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  platform::File file_;
};

// Where the run keeps the installed file `destination` while the new one
// takes its place: beside it, under a short name of its own for run `id`.
std::wstring AsidePathFor(const std::wstring& destination, const std::wstring& id);
// A fresh run id.
std::wstring NewJournalId();
