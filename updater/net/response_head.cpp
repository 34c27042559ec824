#include "net/response_head.h"

#include "net/decimal_number.h"
#include "platform/ascii_case.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The value of a header line "Name: value\r\n", without the blanks around it.
std::string_view HeaderValue(std::string_view line, std::size_t nameLength) {
  std::string_view value = line.substr(nameLength);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                            value.back() == '\t'))
    value.remove_suffix(1);
  return value;
}

// A status code has three digits.
long StatusOf(std::string_view line) {
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view code = line.substr(blank + 1, 3);
  if (line.size() > blank + 4 && line[blank + 4] != ' ' && line[blank + 4] != '\r' && line[blank + 4] != '\n')
    return 0;
  std::optional<std::uint64_t> value = DecimalNumber(code);
  return value && code.size() == 3 && *value >= 100 ? static_cast<long>(*value) : 0;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  if (!StartsWithNoCase(value, "bytes ")) return std::nullopt;
  value.remove_prefix(6);
  std::size_t dash = value.find('-');
  std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  std::optional<std::uint64_t> first = DecimalNumber(value.substr(0, dash));
  std::optional<std::uint64_t> last = DecimalNumber(value.substr(dash + 1, slash - dash - 1));
  std::optional<std::uint64_t> total = DecimalNumber(value.substr(slash + 1));
  if (!first || !last || !total || *first > *last || *last >= *total) return std::nullopt;
  return ContentRange{*first, *last, *total};
}

bool ResponseHead::Line(std::string_view line) {
  if (StartsWithNoCase(line, "HTTP/")) {
    *this = ResponseHead{};
    status = StatusOf(line);
    return true;
  }
  if (StartsWithNoCase(line, "Location:")) {
    location = HeaderValue(line, 9);
  } else if (StartsWithNoCase(line, "ETag:")) {
    etag = HeaderValue(line, 5);
  } else if (StartsWithNoCase(line, "Last-Modified:")) {
    lastModified = HeaderValue(line, 14);
  } else if (StartsWithNoCase(line, "Content-Length:")) {
    contentLength = DecimalNumber(HeaderValue(line, 15));
  } else if (StartsWithNoCase(line, "Content-Range:")) {
    contentRange = ParseContentRange(HeaderValue(line, 14));
  }
  return false;
}
