#include "platform/config_key.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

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
    std::string first = dirs.substr(0, dirs.find(':'));
    return Utf8ToWide(first.empty() ? std::string("/etc/xdg") : first);
  }
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = Env("HOME") + "/.config";
  return Utf8ToWide(config);
}

ConfigRoot ChooseConfigRoot() {
  std::string machine = WideToUtf8(ConfigRootFolder(ConfigRoot::Machine));
  return access(machine.c_str(), W_OK) == 0 ? ConfigRoot::Machine : ConfigRoot::User;
}

std::wstring ConfigKeyFile(ConfigRoot root, std::wstring_view keyPath) {
  std::wstring relative(keyPath);
  const std::wstring software = L"SOFTWARE\\";
  if (relative.starts_with(software)) relative.erase(0, software.size());
  for (wchar_t& c : relative)
    if (c == L'\\') c = L'/';
  return ConfigRootFolder(root) + L"/" + relative + L".conf";
}

std::unique_ptr<ConfigKey> ConfigKey::Open(ConfigRoot root, std::wstring_view keyPath) {
  File file = File::Open(ConfigKeyFile(root, keyPath), File::Mode::ReadWrite);
  if (!file.IsOpen()) return nullptr;
  return std::unique_ptr<ConfigKey>(new ConfigKey(std::move(file)));
}

std::optional<std::wstring> ConfigKey::ReadValue(std::wstring_view name) {
  if (!file_.Seek(0)) return std::nullopt;
  std::string content;
  char buffer[4096];
  long long n;
  while ((n = file_.Read(buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  if (n < 0) return std::nullopt;
  std::string key = WideToUtf8(name) + "=";
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(key)) return Utf8ToWide(line.substr(key.size()));
    pos = end + 1;
  }
  return std::nullopt;
}

}  // namespace platform
