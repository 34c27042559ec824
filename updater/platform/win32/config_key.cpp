#include "platform/config_key.h"

#include <windows.h>

namespace platform {
namespace {

// The value's room: MAX_PATH units, the terminator included.
constexpr DWORD kValueUnits = MAX_PATH;

// The 32-bit client's installer writes to the 32-bit view; the x64 build must
// look there too (the i686 build sees it anyway).
constexpr REGSAM kView = KEY_WOW64_32KEY;

HKEY RootKey(ConfigRoot root) { return root == ConfigRoot::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

}  // namespace

ConfigRoot ChooseConfigRoot() {
  HKEY software = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | kView, &software) != ERROR_SUCCESS)
    return ConfigRoot::User;
  RegCloseKey(software);
  return ConfigRoot::Machine;
}

std::wstring ConfigKeyLocation(ConfigRoot root, std::wstring_view keyPath) {
  return (root == ConfigRoot::Machine ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\") + std::wstring(keyPath) +
         L" (32-bit view)";
}

std::unique_ptr<ConfigKey> ConfigKey::Open(ConfigRoot root, std::wstring_view keyPath, ConfigAccess access) {
  HKEY key = nullptr;
  const REGSAM rights = (access == ConfigAccess::ReadOnly ? KEY_READ : KEY_ALL_ACCESS) | kView;
  if (RegOpenKeyExW(RootKey(root), std::wstring(keyPath).c_str(), 0, rights, &key) != ERROR_SUCCESS)
    return nullptr;
  return std::unique_ptr<ConfigKey>(new ConfigKey(key));
}

std::optional<std::wstring> ConfigKey::ReadValue(std::wstring_view name) {
  wchar_t buffer[kValueUnits] = {};
  DWORD type = REG_SZ;
  DWORD bytes = sizeof buffer;
  // The stored type is not examined: an expandable text is read as it stands.
  if (RegQueryValueExW(static_cast<HKEY>(key_), std::wstring(name).c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  std::size_t length = 0;
  while (length < kValueUnits && buffer[length] != L'\0') ++length;
  return std::wstring(buffer, length);
}

bool ConfigKey::WriteValue(std::wstring_view name, std::wstring_view value) {
  const std::wstring text(value);
  return RegSetValueExW(static_cast<HKEY>(key_), std::wstring(name).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool ConfigKey::Flush() { return RegFlushKey(static_cast<HKEY>(key_)) == ERROR_SUCCESS; }

}  // namespace platform
