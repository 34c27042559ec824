#include "engine/install_journal.h"

#include <charconv>
#include <random>

#include "engine/crc_ex.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/path_separator.h"
#include "platform/temporary_path.h"
#include "platform/text_convert.h"

namespace {

constexpr char kMagic[] = "LMU install journal 1";
constexpr wchar_t kJournalName[] = L"install.journal";
constexpr char kHex[] = "0123456789abcdef";

std::string Hex(std::uint64_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits; i-- > 0; value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
  return text;
}

// A text field: UTF-8 with '%' and every control character as %XX, so that
// tabs and line ends only ever separate.
std::string Field(const std::wstring& text) {
  std::string out;
  for (unsigned char c : platform::WideToUtf8(text)) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::wstring> ParseField(std::string_view field) {
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    if (c != '%') {
      bytes += static_cast<char>(c);
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= field.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    if (error != std::errc() || end != field.data() + i + 3) return std::nullopt;
    // Only what Field escapes, in its spelling.
    if (!(value < 0x20 || value == 0x7F || value == '%') || Hex(value, 2) != field.substr(i + 1, 2))
      return std::nullopt;
    bytes += static_cast<char>(value);
    i += 2;
  }
  std::wstring text = platform::Utf8ToWide(bytes);
  if (platform::WideToUtf8(text) != bytes || text.find(L'\0') != std::wstring::npos) return std::nullopt;
  return text;
}

std::string Line(const std::string& record) {
  return Hex(CRC_Ex::Update(0, record.data(), record.size()), 8) + "\t" + record + "\n";
}

std::string ReleaseRecord(const char* kind, const JournalRelease& release) {
  return std::string(kind) + "\t" + std::to_string(release.serial) + "\t" + crypto::DigestText(release.list);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

template <class Number>
std::optional<Number> ParseNumber(std::string_view text, int base) {
  Number value{};
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

bool IsHexDigits(std::string_view text, std::size_t count) {
  return text.size() == count && text.find_first_not_of(kHex) == std::string_view::npos;
}

// The names the run gives its temporaries and aside copies.
bool IsOwnFileName(const std::wstring& name) {
  if (name.size() < 19 || name.compare(0, 3, L"lmu") != 0) return false;
  const std::wstring suffix = name.substr(19);
  if (suffix != L".part" && suffix != L".old") return false;
  return IsHexDigits(platform::WideToUtf8(name.substr(3, 16)), 16);
}

class Parser {
 public:
  Parser(const JournalRoots& roots, std::string* problem) : roots_(roots), problem_(problem) {}

  std::optional<InstallJournal> Parse(std::string_view bytes) {
    if (bytes.size() > kMaxJournalSize) return Fail("larger than any journal");
    std::size_t at = 0;
    for (std::size_t number = 1; at < bytes.size(); ++number) {
      const std::size_t end = bytes.find('\n', at);
      // A record without its line end was cut off while it was written.
      if (end == std::string_view::npos) break;
      const std::string_view line = bytes.substr(at, end - at);
      at = end + 1;
      std::optional<std::string_view> record = Checked(line);
      if (!record) {
        if (at == bytes.size()) break;  // the last one: torn as well
        return Fail("record " + std::to_string(number) + " fails its check");
      }
      if (!Take(*record)) return Fail("record " + std::to_string(number) + ": " + why_);
    }
    if (!sawMagic_ || journal_.id.empty()) return Fail("no journal header");
    // A set whose commit never reached the disk was never begun.
    if (committing_) {
      journal_.release.reset();
      journal_.previous.reset();
      journal_.files.clear();
      journal_.actions.clear();
    }
    return journal_;
  }

 private:
  std::optional<InstallJournal> Fail(const std::string& why) {
    if (problem_) *problem_ = why;
    return std::nullopt;
  }

  static std::optional<std::string_view> Checked(std::string_view line) {
    if (line.size() < 9 || line[8] != '\t' || !IsHexDigits(line.substr(0, 8), 8)) return std::nullopt;
    const std::string_view record = line.substr(9);
    if (Hex(CRC_Ex::Update(0, record.data(), record.size()), 8) != line.substr(0, 8)) return std::nullopt;
    return record;
  }

  bool Refuse(const char* why) {
    why_ = why;
    return false;
  }

  std::optional<std::wstring> Path(std::string_view field) {
    std::optional<std::wstring> path = ParseField(field);
    if (!path || !roots_.Holds(*path)) return std::nullopt;
    return path;
  }

  bool Take(std::string_view record) {
    const std::vector<std::string_view> f = Split(record, '\t');
    const std::string_view kind = f[0];
    if (!sawMagic_) {
      if (record != kMagic) return Refuse("not a journal header");
      sawMagic_ = true;
      return true;
    }
    if (kind == "id" && f.size() == 2) {
      if (!journal_.id.empty() || !IsHexDigits(f[1], 16)) return Refuse("a bad run id");
      journal_.id = platform::Utf8ToWide(f[1]);
      return true;
    }
    if (journal_.id.empty()) return Refuse("a record before the run id");
    if (kind == "made" && f.size() == 3 && !journal_.committed && !committing_) {
      std::optional<std::wstring> path = Path(f[2]);
      if (!path) return Refuse("a made path outside the installation");
      if (f[1] == "folder") {
        journal_.madeFolders.push_back(*path);
      } else if (f[1] == "file" && IsOwnFileName(platform::NameOf(*path))) {
        journal_.madeFiles.push_back(*path);
      } else {
        return Refuse("a made entry that is not a temporary or a folder");
      }
      return true;
    }
    if ((kind == "release" || kind == "previous") && f.size() == 3 && !journal_.committed) {
      std::optional<std::uint64_t> serial = ParseNumber<std::uint64_t>(f[1], 10);
      std::optional<crypto::Sha256Digest> list = crypto::ParseDigestText(f[2]);
      std::optional<JournalRelease>& slot = kind == "release" ? journal_.release : journal_.previous;
      if (!serial || !list || slot) return Refuse("a bad release record");
      slot = JournalRelease{*serial, *list};
      committing_ = true;
      return true;
    }
    if (kind == "file" && f.size() == 5 && !journal_.committed) {
      JournalFile file;
      std::optional<std::wstring> destination = Path(f[4]);
      std::optional<bool> replaces = ParseFlag(f[2]), readOnly = ParseFlag(f[3]);
      if (!IsHexDigits(f[1], 8) || !destination || !replaces || !readOnly) return Refuse("a bad file record");
      if (IsOwnFileName(platform::NameOf(*destination))) return Refuse("a destination named like a temporary");
      for (const JournalFile& other : journal_.files)
        if (other.destination == *destination) return Refuse("a destination listed twice");
      std::from_chars(f[1].data(), f[1].data() + f[1].size(), file.crc, 16);
      file.destination = *destination;
      file.replaces = *replaces;
      file.readOnly = *readOnly;
      journal_.files.push_back(std::move(file));
      committing_ = true;
      return true;
    }
    if ((kind == "run" || kind == "register") && f.size() == 4 && !journal_.committed) {
      JournalAction action;
      action.kind = kind == "run" ? JournalAction::Kind::Run : JournalAction::Kind::Register;
      std::optional<bool> hidden = ParseFlag(f[1]);
      std::optional<std::wstring> file = ParseField(f[2]), parameters = ParseField(f[3]);
      if (!hidden || !file || !parameters) return Refuse("a bad action record");
      // Only a file of the set is ever started or registered.
      bool inSet = false;
      for (const JournalFile& listed : journal_.files) inSet = inSet || listed.destination == *file;
      if (!inSet) return Refuse("an action on a file outside the set");
      action.hidden = *hidden;
      action.file = *file;
      action.parameters = *parameters;
      journal_.actions.push_back(std::move(action));
      committing_ = true;
      return true;
    }
    if (kind == "commit" && f.size() == 3 && !journal_.committed) {
      if (ParseNumber<std::size_t>(f[1], 10) != journal_.files.size() ||
          ParseNumber<std::size_t>(f[2], 10) != journal_.actions.size() || journal_.files.empty())
        return Refuse("a commit that does not match its set");
      journal_.committed = true;
      committing_ = false;
      journal_.started.assign(journal_.actions.size(), false);
      return true;
    }
    if (kind == "started" && f.size() == 2 && journal_.committed) {
      std::optional<std::size_t> action = ParseNumber<std::size_t>(f[1], 10);
      if (!action || *action >= journal_.started.size() || journal_.started[*action])
        return Refuse("a bad started record");
      journal_.started[*action] = true;
      return true;
    }
    return Refuse("an unknown or misplaced record");
  }

  const JournalRoots& roots_;
  std::string* problem_;
  std::string why_;
  InstallJournal journal_;
  bool sawMagic_ = false;
  bool committing_ = false;  // between the first record of the set and its commit
};

}  // namespace

bool JournalRoots::Holds(const std::wstring& path) const {
  for (const std::wstring& folder : folders) {
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0) continue;
    if (!platform::IsPathSeparator(path[folder.size()])) continue;
    bool plain = true;
    std::size_t start = folder.size() + 1;
    while (plain && start <= path.size()) {
      std::size_t end = start;
      while (end < path.size() && !platform::IsPathSeparator(path[end])) ++end;
      const std::wstring_view name(path.data() + start, end - start);
      plain = !name.empty() && name != L"." && name != L"..";
      start = end + 1;
    }
    if (plain) return true;
  }
  return false;
}

std::string JournalBeginText(const InstallJournal& journal) {
  std::string text = Line(kMagic) + Line("id\t" + platform::WideToUtf8(journal.id));
  for (const std::wstring& file : journal.madeFiles) text += Line("made\tfile\t" + Field(file));
  for (const std::wstring& folder : journal.madeFolders) text += Line("made\tfolder\t" + Field(folder));
  return text;
}

std::string JournalCommitText(const InstallJournal& journal) {
  std::string text;
  if (journal.release) text += Line(ReleaseRecord("release", *journal.release));
  if (journal.previous) text += Line(ReleaseRecord("previous", *journal.previous));
  for (const JournalFile& file : journal.files)
    text += Line("file\t" + Hex(file.crc, 8) + "\t" + (file.replaces ? "1" : "0") + "\t" +
                 (file.readOnly ? "1" : "0") + "\t" + Field(file.destination));
  for (const JournalAction& action : journal.actions)
    text += Line(std::string(action.kind == JournalAction::Kind::Run ? "run" : "register") + "\t" +
                 (action.hidden ? "1" : "0") + "\t" + Field(action.file) + "\t" + Field(action.parameters));
  return text + Line("commit\t" + std::to_string(journal.files.size()) + "\t" + std::to_string(journal.actions.size()));
}

std::string JournalStartedText(std::size_t action) { return Line("started\t" + std::to_string(action)); }

std::optional<InstallJournal> ParseInstallJournal(std::string_view bytes, const JournalRoots& roots,
                                                  std::string* problem) {
  return Parser(roots, problem).Parse(bytes);
}

std::wstring InstallJournalFile::PathIn(const std::wstring& workFolder) { return workFolder + L"/" + kJournalName; }

bool InstallJournalFile::Create(std::string_view text) {
  file_.Close();
  const std::wstring part = path_ + L".part";
  platform::DeleteFile(part);
  platform::File out = platform::File::Open(part, platform::File::Mode::AppendWriteThrough, 0600);
  bool ok = out.IsOpen() && out.Write(text.data(), text.size()) == text.size();
  ok = out.Close() && ok;
  ok = ok && platform::RenameFile(part, path_) && platform::SyncFolder(platform::FolderOf(path_));
  if (!ok) {
    platform::DeleteFile(part);
    return false;
  }
  return true;
}

bool InstallJournalFile::Append(std::string_view text) {
  if (!file_.IsOpen()) file_ = platform::File::Open(path_, platform::File::Mode::AppendWriteThrough, 0600);
  return file_.IsOpen() && file_.Write(text.data(), text.size()) == text.size();
}

bool InstallJournalFile::Remove() {
  file_.Close();
  return platform::DeleteFile(path_) || !platform::PathExists(path_);
}

std::wstring AsidePathFor(const std::wstring& destination, const std::wstring& id) {
  // The temporary name of the destination's name with the run id: as short,
  // and another for every run.
  std::wstring path = platform::TemporaryPathFor(destination + L"." + id);
  return path.substr(0, path.size() - 5) + L".old";
}

std::wstring NewJournalId() {
  std::random_device random;
  const std::uint64_t value = (std::uint64_t{random()} << 32) ^ random();
  return platform::Utf8ToWide(Hex(value, 16));
}
