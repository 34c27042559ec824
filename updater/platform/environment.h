// The process environment.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of the variable `name`, or nothing when it is not set.
std::optional<std::wstring> EnvironmentValue(const char* name);

}  // namespace platform
