// Base64 with padding (RFC 4648), as keys and signatures are written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);
// Nothing unless `text` is canonical Base64: whole groups of four, padding
// only at the end, unused bits zero.
std::optional<std::string> Base64Decode(std::string_view text);
