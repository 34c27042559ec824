/*
 * Reads a variable as UTF-8, keeping one set to empty text distinct from an unset one.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "platform/text_convert.h"

namespace platform {

std::optional<std::wstring> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return Utf8ToWide(value);
}

}  // namespace platform
