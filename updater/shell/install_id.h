// The installation's identifier for staged rollouts, update_install_id in the
// installation's key beside the release trust.
#pragma once

#include <optional>
#include <string>

// The stored identifier; without one (or for a malformed one) a new one,
// stored. One that cannot be stored serves this run only, and the log says
// so. Nothing when the system's random source gives no bytes.
std::optional<std::string> ObtainInstallId();
