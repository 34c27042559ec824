#include "shell/release_trust_store.h"

#include <cwchar>

#include "platform/config_key.h"
#include "shell/setup_path_reader.h"

namespace {

constexpr wchar_t kPublicKeyValue[] = L"update_public_key";
constexpr wchar_t kSerialValue[] = L"update_serial";

std::unique_ptr<platform::ConfigKey> OpenKey() {
  return platform::ConfigKey::Open(platform::ChooseConfigRoot(), kSetupKeyPath);
}

}  // namespace

ReleaseTrust ReadReleaseTrust() {
  ReleaseTrust trust;
  std::unique_ptr<platform::ConfigKey> key = OpenKey();
  if (!key) return trust;
  std::optional<std::wstring> publicKey = key->ReadValue(kPublicKeyValue);
  if (publicKey && publicKey->find_first_not_of(L" \t") != std::wstring::npos) trust.publicKey = publicKey;
  if (std::optional<std::wstring> serial = key->ReadValue(kSerialValue))
    trust.lastSerial = std::wcstoull(serial->c_str(), nullptr, 10);
  return trust;
}

bool StoreAcceptedSerial(std::uint64_t serial) {
  std::unique_ptr<platform::ConfigKey> key = OpenKey();
  return key && key->WriteValue(kSerialValue, std::to_wstring(serial));
}
