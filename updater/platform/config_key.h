// A registry key. Without a registry, "SOFTWARE\A\B" is the file A/B.conf
// below a configuration root, holding name=value lines in UTF-8.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

enum class ConfigRoot { Machine, User };
enum class ConfigAccess { ReadWrite, ReadOnly };

// HKEY_LOCAL_MACHINE when we may open its "SOFTWARE" with full access, else
// HKEY_CURRENT_USER. Without a registry: the machine root when it exists and we
// may write to it. Keys are those of the 32-bit registry view, where the
// 32-bit client's installer writes them.
ConfigRoot ChooseConfigRoot();

// Where `keyPath` below `root` lives, for messages: the registry path (with
// its view) or the file.
std::wstring ConfigKeyLocation(ConfigRoot root, std::wstring_view keyPath);

#ifndef _WIN32
// Machine: the first folder of $XDG_CONFIG_DIRS (default /etc/xdg).
// User: $XDG_CONFIG_HOME (default $HOME/.config).
std::wstring ConfigRootFolder(ConfigRoot root);

// The file that stands for `keyPath` below `root`.
std::wstring ConfigKeyFile(ConfigRoot root, std::wstring_view keyPath);
#endif

class ConfigKey {
 public:
  // Open when the key (its file) can be opened with `access`; null otherwise.
  static std::unique_ptr<ConfigKey> Open(ConfigRoot root, std::wstring_view keyPath,
                                         ConfigAccess access = ConfigAccess::ReadWrite);

  // The value `name` (the first line `name=value`); nothing when there is none.
  std::optional<std::wstring> ReadValue(std::wstring_view name);
  // Sets that value, a text (that line, added when missing, keeping every other
  // line; the file is replaced in one step: a crash leaves the old or the new one).
  bool WriteValue(std::wstring_view name, std::wstring_view value);
  // The values written reach the disk (RegFlushKey; the file's folder flushed).
  bool Flush();

 private:
#ifdef _WIN32
  explicit ConfigKey(void* key) : key_(key) {}
  void* key_;  // an HKEY, open until the process ends
#else
  ConfigKey(File file, std::wstring path) : file_(std::move(file)), path_(std::move(path)) {}
  std::optional<std::string> Content();
  File file_;
  std::wstring path_;
#endif
};

}  // namespace platform
