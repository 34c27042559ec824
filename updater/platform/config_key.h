// Stands for a registry key: "SOFTWARE\A\B" is the file A/B.conf below a
// configuration root, holding name=value lines in UTF-8.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

enum class ConfigRoot { Machine, User };

// Machine: the first folder of $XDG_CONFIG_DIRS (default /etc/xdg).
// User: $XDG_CONFIG_HOME (default $HOME/.config).
std::wstring ConfigRootFolder(ConfigRoot root);

// The machine root is ours to use when it exists and we may write to it
// (what opening HKEY_LOCAL_MACHINE with full access tells on Windows).
ConfigRoot ChooseConfigRoot();

// The file that stands for `keyPath` below `root`.
std::wstring ConfigKeyFile(ConfigRoot root, std::wstring_view keyPath);

class ConfigKey {
 public:
  // Open when the key's file can be opened for reading and writing; null otherwise.
  static std::unique_ptr<ConfigKey> Open(ConfigRoot root, std::wstring_view keyPath);

  // The value of the first line `name=value`; nothing when there is none.
  std::optional<std::wstring> ReadValue(std::wstring_view name);
  // Sets that line (adding it when missing), keeping every other line. The
  // file is replaced in one step: a crash leaves the old or the new one.
  bool WriteValue(std::wstring_view name, std::wstring_view value);

 private:
  ConfigKey(File file, std::wstring path) : file_(std::move(file)), path_(std::move(path)) {}
  std::optional<std::string> Content();
  File file_;
  std::wstring path_;
};

}  // namespace platform
