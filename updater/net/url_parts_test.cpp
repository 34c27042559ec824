#include "net/url_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_convert.h"

namespace {

struct Case {
  const wchar_t* url;
  bool ok;
  const wchar_t* scheme = nullptr;
  const wchar_t* host = nullptr;
  const wchar_t* port = nullptr;
  const wchar_t* path = nullptr;
};

const Case kCases[] = {
    {L"http://host:8080/client/Update.ini", true, L"http", L"host", L"8080", L"client/Update.ini"},
    {L"https://host/client/skin.acm", true, L"https", L"host", L"", L"client/skin.acm"},
    {L"http://host/dir/Update.ini", true, L"http", L"host", L"", L"dir/Update.ini"},
    // A blank after the colon is skipped; one before it belongs to the host.
    {L"http://host: 8080/x", true, L"http", L"host", L"8080", L"x"},
    {L"http://host:\t 8080/x", true, L"http", L"host", L"8080", L"x"},
    {L"http://host :8080/x", true, L"http", L"host ", L"8080", L"x"},
    // The path ends at white space and keeps its query.
    {L"http://host/a b.acm", true, L"http", L"host", L"", L"a"},
    {L"http://host/get?v=2&x=%20", true, L"http", L"host", L"", L"get?v=2&x=%20"},
    // White space right after the slash is skipped before the path.
    {L"http://host:80/  x", true, L"http", L"host", L"80", L"x"},
    {L"http://host/  x", true, L"http", L"host", L"", L"x"},
    // The scheme is taken as written.
    {L"HTTPS://host/x", true, L"HTTPS", L"host", L"", L"x"},
    {L"ftp://host/x", true, L"ftp", L"host", L"", L"x"},
    // The port is any text up to the slash.
    {L"http://host:abc/x", true, L"http", L"host", L"abc", L"x"},
    // A colon in the path of an address without a port: the first pattern
    // takes "host/a" as host and "b" as port when a slash follows ...
    {L"http://host/a:b/c", true, L"http", L"host/a", L"b", L"c"},
    // ... and the second pattern reads it when none follows.
    {L"http://host/a:b", true, L"http", L"host", L"", L"a:b"},
    // An empty port falls to the second pattern, which keeps the colon in the host.
    {L"http://host:/x", true, L"http", L"host:", L"", L"x"},
    // No path.
    {L"http://host", false},
    {L"http://host/", false},
    {L"http://host/   ", false},
    {L"http://host:8080", false},
    {L"http://host:8080/", false},
    // Malformed.
    {L"", false},
    {L"host/x", false},
    {L"://host/x", false},
    {L"http:/host/x", false},
    {L"http:///x", false},
    {L"http://:80/x", false},
};

TEST(SplitUrl, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(platform::WideToUtf8(c.url));
    UrlParts parts;
    ASSERT_EQ(SplitUrl(c.url, parts), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
  }
}

// Each part has room for one unit less than its working storage.
TEST(SplitUrl, PartsLongerThanTheirStorageAreRefused) {
  struct Limit {
    std::wstring (*make)(std::size_t);
    std::size_t units;
  };
  const Limit limits[] = {
      {[](std::size_t n) { return std::wstring(n, L'h') + L"://host:1/p"; }, kSchemeUnits},
      {[](std::size_t n) { return L"http://" + std::wstring(n, L'h') + L":1/p"; }, kHostUnits},
      {[](std::size_t n) { return L"http://" + std::wstring(n, L'h') + L"/p"; }, kHostUnits},
      {[](std::size_t n) { return L"http://host:" + std::wstring(n, L'1') + L"/p"; }, kPortUnits},
      {[](std::size_t n) { return L"http://host/" + std::wstring(n, L'p'); }, kPathUnits},
  };
  for (const Limit& limit : limits) {
    UrlParts parts;
    EXPECT_TRUE(SplitUrl(limit.make(limit.units - 1), parts)) << limit.units;
    EXPECT_FALSE(SplitUrl(limit.make(limit.units), parts)) << limit.units;
  }
}

TEST(AddressForLog, CredentialsNeverShow) {
  const struct {
    const wchar_t* url;
    const wchar_t* shown;
  } cases[] = {
      {L"http://user:secret@host:8080/up/Update.ini", L"http://***@host:8080/up/Update.ini"},
      {L"https://token@host/up", L"https://***@host/up"},
      {L"http://a@b:c@host/x", L"http://***@host/x"},  // the last '@' ends the credentials
      {L"http://host/mail@example/x", L"http://host/mail@example/x"},  // an '@' in the path stays
      {L"http://host:8080/up", L"http://host:8080/up"},
      {L"http://user:pw@host", L"http://***@host"},
      {L"/opt/local/Update.ini", L"/opt/local/Update.ini"},
      // A manifest's name reaches the log escaped and bounded.
      {L"http://host/a\nb\x1b.txt", L"http://host/a\\x0ab\\x1b.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressForLog(c.url), c.shown) << platform::WideToUtf8(c.url);
}

}  // namespace
