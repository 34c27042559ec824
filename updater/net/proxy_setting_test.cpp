#include "net/proxy_setting.h"

#include <gtest/gtest.h>

namespace {

using Mode = ProxySetting::Mode;

TEST(ProxySetting, EveryFormOfTheValue) {
  struct Case {
    std::optional<std::wstring> value;
    Mode mode;
    const char* host;
    unsigned port;
    const char* user;
    const char* password;
  };
  const Case cases[] = {
      {std::nullopt, Mode::System, "", 0, "", ""},
      {L"", Mode::System, "", 0, "", ""},
      {L" System ", Mode::System, "", 0, "", ""},
      {L"DIRECT", Mode::Direct, "", 0, "", ""},
      {L"http://proxy.corp:3128", Mode::Explicit, "proxy.corp", 3128, "", ""},
      {L"HTTP://10.0.0.1:8080/", Mode::Explicit, "10.0.0.1", 8080, "", ""},
      {L"http://ann:s3cret@proxy:3128", Mode::Explicit, "proxy", 3128, "ann", "s3cret"},
      // A password may hold ':' and '@' when they are escaped; the last '@' ends it anyway.
      {L"http://ann:a%3Ab%40c@proxy:3128", Mode::Explicit, "proxy", 3128, "ann", "a:b@c"},
      {L"http://ann:a@b@proxy:3128", Mode::Explicit, "proxy", 3128, "ann", "a@b"},
      {L"http://ann:@proxy:3128", Mode::Explicit, "proxy", 3128, "ann", ""},
      {L"http://ann@proxy:3128", Mode::Explicit, "proxy", 3128, "ann", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or(L"(none)"));
    const ProxySetting setting = ParseProxySetting(c.value);
    EXPECT_EQ(setting.problem, L"");
    EXPECT_EQ(setting.mode, c.mode);
    EXPECT_EQ(setting.host, c.host);
    EXPECT_EQ(setting.port, c.port);
    EXPECT_EQ(setting.user, c.user);
    EXPECT_EQ(setting.password, c.password);
  }
}

TEST(ProxySetting, AUserWithoutPasswordTakesTheEnvironmentsPassword) {
  const ProxySetting fromEnvironment = ParseProxySetting(L"http://ann@proxy:3128", L"from-env");
  EXPECT_EQ(fromEnvironment.user, "ann");
  EXPECT_EQ(fromEnvironment.password, "from-env");
  // One written in the value is the administrator's choice and stands.
  EXPECT_EQ(ParseProxySetting(L"http://ann:given@proxy:3128", L"from-env").password, "given");
  EXPECT_EQ(ParseProxySetting(L"http://proxy:3128", L"from-env").password, "");
}

TEST(ProxySetting, ValuesThatCannotBeReadNameTheProblemAndNeverTheCredentials) {
  const wchar_t* const values[] = {
      L"auto",
      L"https://proxy:3128",  // not a kind of proxy we speak to
      L"socks5://proxy:1080",
      L"proxy:3128",
      L"http://proxy",
      L"http://proxy:",
      L"http://proxy:0",
      L"http://proxy:65536",
      L"http://proxy:31x8",
      L"http://:3128",
      L"http://pro xy:3128",
      L"http://proxy:3128/path",
      L"http://:secret@proxy:3128",
      L"http://ann:bad%4@proxy:3128",
  };
  for (const wchar_t* value : values) {
    SCOPED_TRACE(value);
    const ProxySetting setting = ParseProxySetting(std::wstring(value));
    EXPECT_NE(setting.problem.find(L"update_proxy"), std::wstring::npos) << setting.problem;
    EXPECT_EQ(setting.problem.find(L"secret"), std::wstring::npos);
    EXPECT_EQ(setting.host, "");
  }
}

TEST(ProxySetting, TheLogNamesHostAndPortOnly) {
  struct Case {
    const wchar_t* address;
    const wchar_t* name;
  };
  const Case cases[] = {
      {L"http://ann:s3cret@proxy:3128", L"proxy:3128"},
      {L"http://ann:s3cret@proxy:3128/", L"proxy:3128"},
      {L"ann:p@ss@proxy:8080", L"proxy:8080"},
      {L"proxy.corp", L"proxy.corp:1080"},
      {L"socks5://10.0.0.1", L"10.0.0.1:1080"},
      {L"http://[::1]:3128", L"[::1]:3128"},
      {L"http://[::1]", L"[::1]:1080"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProxyNameForLog(c.address, 1080), c.name) << c.address;
  ProxySetting setting = ParseProxySetting(L"http://ann:s3cret@proxy:3128");
  EXPECT_EQ(setting.Name(), L"proxy:3128");
  // WinINet's lists, per scheme or not.
  EXPECT_EQ(ProxyListForLog(L"proxy:3128"), L"proxy:3128");
  EXPECT_EQ(ProxyListForLog(L"http=ann:s3cret@a:1;https=http://b:2 ftp=c"), L"http=a:1 https=b:2 ftp=c:80");
  EXPECT_EQ(ProxyListForLog(L""), L"");
  // Only a scheme's name stands before '=': anything else is an address, its credentials dropped.
  EXPECT_EQ(ProxyListForLog(L"ann:pw@a=b:1"), L"a=b:1");
}

}  // namespace
