#include "shell/proxy_setting_store.h"

#include "platform/config_key.h"
#include "platform/environment.h"
#include "shell/setup_path_reader.h"

ProxySetting ReadProxySetting() {
  std::unique_ptr<platform::ConfigKey> key =
      platform::ConfigKey::Open(platform::ChooseConfigRoot(), kSetupKeyPath, platform::ConfigAccess::ReadOnly);
  return ParseProxySetting(key ? key->ReadValue(L"update_proxy") : std::nullopt,
                           platform::EnvironmentValue("LMUPDATE_PROXY_PASSWORD"));
}
