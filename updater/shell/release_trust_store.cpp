#include "shell/release_trust_store.h"

#include <charconv>

#include "platform/config_key.h"
#include "platform/text_convert.h"
#include "release/release_keys.h"
#include "shell/setup_path_reader.h"

namespace {

constexpr wchar_t kPublicKeyValue[] = L"update_public_key";
constexpr wchar_t kSerialValue[] = L"update_serial";
constexpr wchar_t kListValue[] = L"update_release_list";
constexpr wchar_t kRootKeyValue[] = L"update_root_key";
constexpr wchar_t kKeysVersionValue[] = L"update_keys_version";

std::unique_ptr<platform::ConfigKey> OpenKey() {
  return platform::ConfigKey::Open(platform::ChooseConfigRoot(), kSetupKeyPath);
}

// Decimal digits only, as the store writes them; nothing else reads as a serial or version.
std::optional<std::uint64_t> ParseSerial(const std::wstring& text) {
  const std::string digits = platform::WideToUtf8(text);
  std::uint64_t serial = 0;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), serial);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return serial;
}

}  // namespace

ReleaseTrust ReadReleaseTrust() {
  ReleaseTrust trust;
  std::unique_ptr<platform::ConfigKey> key = OpenKey();
  if (!key) return trust;
  // A blank key is a key that cannot be parsed: verification stays on and refuses.
  trust.publicKey = key->ReadValue(kPublicKeyValue);
  if (std::optional<std::wstring> serial = key->ReadValue(kSerialValue)) {
    if (std::optional<std::uint64_t> number = ParseSerial(*serial))
      trust.lastSerial = *number;
    else
      trust.problem = L"update_serial is not a serial number; rollback protection cannot work";
  }
  if (std::optional<std::wstring> list = key->ReadValue(kListValue)) {
    trust.lastList = crypto::ParseDigestText(platform::WideToUtf8(*list));
    if (!trust.lastList) trust.problem = L"update_release_list is not a SHA-256 digest";
  }
  trust.rootKey = key->ReadValue(kRootKeyValue);
  if (std::optional<std::wstring> version = key->ReadValue(kKeysVersionValue)) {
    if (std::optional<std::uint64_t> number = ParseSerial(*version))
      trust.keysVersion = *number;
    else
      trust.problem = L"update_keys_version is not a version number; an older key statement could return";
  }
  return trust;
}

bool StoreAcceptedRelease(std::uint64_t serial, const crypto::Sha256Digest& list) {
  std::unique_ptr<platform::ConfigKey> key = OpenKey();
  // The list first: a serial is never stored beside another release's list.
  return key && key->WriteValue(kListValue, platform::Utf8ToWide(crypto::DigestText(list))) &&
         key->WriteValue(kSerialValue, std::to_wstring(serial)) && key->Flush();
}

bool StoreAcceptedKeys(const KeysTrust& keys) {
  std::unique_ptr<platform::ConfigKey> key = OpenKey();
  return key && key->WriteValue(kRootKeyValue, platform::Utf8ToWide(PublicKeyText(keys.root))) &&
         key->WriteValue(kKeysVersionValue, std::to_wstring(keys.version));
}
