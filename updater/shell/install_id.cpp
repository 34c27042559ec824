#include "shell/install_id.h"

#include <memory>

#include "log/log.h"
#include "platform/config_key.h"
#include "platform/text_convert.h"
#include "release/rollout_share.h"
#include "shell/setup_path_reader.h"

namespace {

constexpr wchar_t kInstallIdValue[] = L"update_install_id";

}  // namespace

std::optional<std::string> ObtainInstallId() {
  std::unique_ptr<platform::ConfigKey> key = platform::ConfigKey::Open(platform::ChooseConfigRoot(), kSetupKeyPath);
  if (!key)
    key = platform::ConfigKey::Open(platform::ChooseConfigRoot(), kSetupKeyPath, platform::ConfigAccess::ReadOnly);
  const std::optional<std::wstring> stored = key ? key->ReadValue(kInstallIdValue) : std::nullopt;
  if (stored) {
    const std::string text = platform::WideToUtf8(*stored);
    if (IsInstallId(text)) return text;
    LMU_LOG(L"update_install_id is not 32 lower-case hexadecimal digits: a new one replaces it");
  }
  std::optional<std::string> made = NewInstallId();
  if (!made) {
    LMU_LOG(L"no installation identifier: the system's random source gives no bytes");
    return std::nullopt;
  }
  if (!key || !key->WriteValue(kInstallIdValue, platform::Utf8ToWide(*made)))
    LMU_LOG(L"update_install_id cannot be stored: this run draws an identifier of its own, so a staged release "
            L"may be taken in one run and held back in the next");
  return made;
}
