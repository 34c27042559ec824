/*
 * Keeps registry-style keys as text files of name=value lines. A key path becomes a file path
 * below a configuration root, Open holds that file open, and each read or write loads the whole
 * text again through Content. WriteValue edits the text in memory, writes it to a ".part" file
 * beside the original and renames that over it. Flush belongs after WriteValue, since it makes the
 * rename itself durable.
 */
#include "platform/config_key.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/text_convert.h"

namespace platform {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::wstring ConfigRootFolder(ConfigRoot root) {
  if (root == ConfigRoot::Machine) {
    std::string dirs = Env("XDG_CONFIG_DIRS");
    // With "/a:/b" this gives "/a"; without a colon, find returns npos and the whole text is
    // taken. An empty first entry, as in ":/b", falls back to /etc/xdg just like an unset
    // variable.
    std::string first = dirs.substr(0, dirs.find(':'));
    return Utf8ToWide(first.empty() ? std::string("/etc/xdg") : first);
  }
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = Env("HOME") + "/.config";
  return Utf8ToWide(config);
}

ConfigRoot ChooseConfigRoot() {
  std::string machine = WideToUtf8(ConfigRootFolder(ConfigRoot::Machine));
  // A missing folder fails this check just as an unwritable one does, so both lead to the user
  // root.
  return access(machine.c_str(), W_OK) == 0 ? ConfigRoot::Machine : ConfigRoot::User;
}

std::wstring ConfigKeyFile(ConfigRoot root, std::wstring_view keyPath) {
  std::wstring relative(keyPath);
  const std::wstring software = L"SOFTWARE\\";
  // Only a leading prefix in exactly this letter case is dropped: SOFTWARE\A\B ends as A/B.conf,
  // while Software\A keeps its first part as a folder.
  if (relative.starts_with(software)) relative.erase(0, software.size());
  for (wchar_t& c : relative)
    if (c == L'\\') c = L'/';
  return ConfigRootFolder(root) + L"/" + relative + L".conf";
}

std::wstring ConfigKeyLocation(ConfigRoot root, std::wstring_view keyPath) { return ConfigKeyFile(root, keyPath); }

std::unique_ptr<ConfigKey> ConfigKey::Open(ConfigRoot root, std::wstring_view keyPath, ConfigAccess access) {
  std::wstring path = ConfigKeyFile(root, keyPath);
  // Neither mode creates a file, so a key without one gives null even for writing.
  File file = File::Open(path, access == ConfigAccess::ReadOnly ? File::Mode::Read : File::Mode::ReadWrite);
  if (!file.IsOpen()) return nullptr;
  return std::unique_ptr<ConfigKey>(new ConfigKey(std::move(file), std::move(path)));
}

std::optional<std::string> ConfigKey::Content() {
  // An earlier call leaves the position at the end of the file, so each load has to rewind first.
  if (!file_.Seek(0)) return std::nullopt;
  std::string content;
  char buffer[4096];
  long long n;
  while ((n = file_.Read(buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  if (n < 0) return std::nullopt;
  return content;
}

namespace {

// Where the line of `name` begins and ends (without its line end) in
// `content`; nothing when there is no such line.
std::optional<std::pair<size_t, size_t>> FindLine(const std::string& content, std::wstring_view name) {
  // The "=" is part of the search text, so looking for "Path" does not stop at "PathOld=1".
  std::string key = WideToUtf8(name) + "=";
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    // The "\r" stays outside the range, so a replaced line keeps its CRLF. In "a=1\r\n" the "\n"
    // is at 4 and the range is 0 to 3.
    size_t lineEnd = end > pos && content[end - 1] == '\r' ? end - 1 : end;
    if (std::string_view(content.data() + pos, lineEnd - pos).starts_with(key)) return std::pair(pos, lineEnd);
    pos = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::wstring> ConfigKey::ReadValue(std::wstring_view name) {
  std::optional<std::string> content = Content();
  if (!content) return std::nullopt;
  auto line = FindLine(*content, name);
  if (!line) return std::nullopt;
  size_t valueStart = line->first + WideToUtf8(name).size() + 1;
  return Utf8ToWide(std::string_view(content->data() + valueStart, line->second - valueStart));
}

bool ConfigKey::WriteValue(std::wstring_view name, std::wstring_view value) {
  std::optional<std::string> content = Content();
  if (!content) return false;
  std::string text = WideToUtf8(name) + "=" + WideToUtf8(value);
  if (auto line = FindLine(*content, name)) {
    content->replace(line->first, line->second - line->first, text);
  } else {
    // Without this, a new entry would be glued to a last line that lacks its line end.
    if (!content->empty() && content->back() != '\n') content->push_back('\n');
    *content += text + "\n";
  }
  std::wstring temporary = path_ + L".part";
  File out = File::Open(temporary, File::Mode::CreateTruncate, 0600);
  // The data is synced before the rename, so the final name does not come to stand for text still
  // unwritten.
  bool ok = out.IsOpen() && out.Write(content->data(), content->size()) == content->size() &&
            out.SetPermissions(file_.Permissions()) && out.Sync();
  // Close comes first so that it runs even when an earlier step failed.
  ok = out.Close() && ok;
  File reopened;
  ok = ok && RenameFile(temporary, path_) && (reopened = File::Open(path_, File::Mode::ReadWrite)).IsOpen();
  if (!ok) {
    DeleteFile(temporary);
    return false;
  }
  // The old handle still refers to the replaced file; later reads must go through the new one.
  file_ = std::move(reopened);
  return true;
}

// WriteValue flushed the file before its rename; the rename itself remains.
bool ConfigKey::Flush() { return SyncFolder(FolderOf(path_)); }

}  // namespace platform
