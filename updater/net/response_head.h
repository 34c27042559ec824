// What a transfer reads from the head of an answer, one line at a time.
// Numbers are read strictly: a value that is not all digits, or that does not
// fit, counts as absent (a malformed Content-Range as no range at all).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "bytes FIRST-LAST/TOTAL" of a partial answer, FIRST <= LAST < TOTAL.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
  bool operator==(const ContentRange&) const = default;
};

std::optional<ContentRange> ParseContentRange(std::string_view value);

struct ResponseHead {
  long status = 0;  // 0 until a status line came, or when it holds no valid code
  std::string location;
  std::string etag;
  std::string lastModified;
  std::optional<std::uint64_t> contentLength;
  std::optional<ContentRange> contentRange;

  // A line of the head, its status line included (which starts a new head,
  // as each answer of a redirect chain does: true then); the line end may
  // stand on it.
  bool Line(std::string_view line);
};
