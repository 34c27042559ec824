#include "net/request_address.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_convert.h"

namespace {

TEST(RequestAddress, OnlyHttpAndHttpsWithoutUserAndWithAPortThatIsANumber) {
  struct Case {
    std::wstring url;
    DownloadResult refused;
    std::string address;   // when made
    std::wstring because;  // a part of the refusal
  };
  const Case cases[] = {
      {L"http://host/a/b.acm", DOWNLOAD_OK, "http://host:80/a/b.acm", L""},
      {L"https://host/x", DOWNLOAD_OK, "https://host:443/x", L""},
      {L"HTTPS://host/x", DOWNLOAD_OK, "https://host:443/x", L""},  // schemes know no letter case
      {L"Http://host:8080/x", DOWNLOAD_OK, "http://host:8080/x", L""},
      {L"http://host: 8080/x", DOWNLOAD_OK, "http://host:8080/x", L""},
      {L"http://host:65535/x", DOWNLOAD_OK, "http://host:65535/x", L""},
      {L"ftp://host/x", DOWNLOAD_BAD_URL, "", L"scheme"},
      {L"httpsx://host/x", DOWNLOAD_BAD_URL, "", L"scheme"},
      {L"file://host/x", DOWNLOAD_BAD_URL, "", L"scheme"},
      {L"http://user@host/x", DOWNLOAD_BAD_URL, "", L"user"},
      {L"http://user:pass@host/x", DOWNLOAD_BAD_URL, "", L"user"},
      {L"https://user:pass@host:443/x", DOWNLOAD_BAD_URL, "", L"user"},
      {L"http://host:80a/x", DOWNLOAD_BAD_URL, "", L"port"},
      {L"http://host:8080 /x", DOWNLOAD_BAD_URL, "", L"port"},
      {L"http://host:0/x", DOWNLOAD_BAD_URL, "", L"port"},
      {L"http://host:65536/x", DOWNLOAD_BAD_URL, "", L"port"},
      {L"http://host:99999999999999999999999/x", DOWNLOAD_BAD_URL, "", L"port"},
      {L"http://host:-1/x", DOWNLOAD_BAD_URL, "", L"port"},
      {L"http://host/", DOWNLOAD_BAD_URL, "", L"split"},
      {L"http://no host/x", DOWNLOAD_NET_ERROR, "", L"no host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.url));
    RequestAddress address = MakeRequestAddress(c.url);
    EXPECT_EQ(address.refused, c.refused);
    EXPECT_EQ(address.address, c.address);
    EXPECT_EQ(address.secure, c.address.starts_with("https:"));
    EXPECT_EQ(address.refusal.empty(), c.refused == DOWNLOAD_OK);
    EXPECT_NE(address.refusal.find(c.because), std::wstring::npos) << platform::WideToUtf8(address.refusal);
  }
}

}  // namespace
