#include "net/response_head.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

ResponseHead Read(const std::vector<std::string>& lines) {
  ResponseHead head;
  for (const std::string& line : lines) head.Line(line + "\r\n");
  return head;
}

TEST(ResponseHead, StatusIsThreeDigitsOrNothing) {
  struct Case {
    std::string line;
    long status;
  };
  const Case cases[] = {
      {"HTTP/1.1 206 Partial Content", 206},
      {"http/1.0 404", 404},
      {"HTTP/2 200 ", 200},
      {"HTTP/1.1 2000 OK", 0},
      {"HTTP/1.1 20 OK", 0},
      {"HTTP/1.1 099 Low", 0},
      {"HTTP/1.1 99999999999999999999999 OK", 0},
      {"HTTP/1.1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Read({c.line}).status, c.status);
  }
}

TEST(ResponseHead, LengthsAndRangesThatCannotBeReadAreAbsent) {
  struct Case {
    std::string line;
    std::optional<std::uint64_t> length;
    std::optional<ContentRange> range;
  };
  const Case cases[] = {
      {"Content-Length: 300000", 300000, std::nullopt},
      {"content-length:\t12 ", 12, std::nullopt},
      {"Content-Length: 18446744073709551616", std::nullopt, std::nullopt},
      {"Content-Length: 12, 12", std::nullopt, std::nullopt},
      {"Content-Length: -1", std::nullopt, std::nullopt},
      {"Content-Range: bytes 100-299/300", std::nullopt, ContentRange{100, 299, 300}},
      {"Content-Range: BYTES 0-0/1", std::nullopt, ContentRange{0, 0, 1}},
      {"Content-Range: bytes 100-299/*", std::nullopt, std::nullopt},
      {"Content-Range: bytes */300", std::nullopt, std::nullopt},
      {"Content-Range: bytes 300-299/300", std::nullopt, std::nullopt},
      {"Content-Range: bytes 100-300/300", std::nullopt, std::nullopt},
      {"Content-Range: bytes 100-299", std::nullopt, std::nullopt},
      {"Content-Range: bytes 99999999999999999999-1/2", std::nullopt, std::nullopt},
      {"Content-Range: items 1-2/3", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResponseHead head = Read({"HTTP/1.1 206 Partial", c.line});
    EXPECT_EQ(head.contentLength, c.length);
    EXPECT_EQ(head.contentRange, c.range);
  }
}

TEST(ResponseHead, EachStatusLineStartsAFreshHead) {
  ResponseHead head = Read({"HTTP/1.1 302 Found", "Location: /next", "ETag: \"a\"", "Content-Length: 5",
                            "HTTP/1.1 200 OK", "Last-Modified:  Tue, 15 Dec 2026 10:00:00 GMT  "});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.location, "");
  EXPECT_EQ(head.etag, "");
  EXPECT_EQ(head.contentLength, std::nullopt);
  EXPECT_EQ(head.lastModified, "Tue, 15 Dec 2026 10:00:00 GMT");
}

}  // namespace
