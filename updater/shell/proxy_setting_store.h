// The proxy setting in the installation's key, beside setup_path.
#pragma once

#include "net/proxy_setting.h"

// update_proxy, read from the key; a user name without a password in it takes
// LMUPDATE_PROXY_PASSWORD from the environment, so that no password needs to
// stand in the key.
ProxySetting ReadProxySetting();
