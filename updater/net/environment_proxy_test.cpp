#include "net/environment_proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// What curl 7.88 does with the same environment (checked with its -v output).
TEST(EnvironmentProxy, TheVariablesCurlReadsInItsOrder) {
  using Variables = std::map<std::string, std::wstring>;
  struct Case {
    Variables variables;
    const char* scheme;
    const char* proxy;
    const char* variable;
  };
  const Case cases[] = {
      {{}, "https", "", nullptr},
      {{{"http_proxy", L"http://h:1"}}, "http", "http://h:1", "http_proxy"},
      {{{"HTTP_PROXY", L"http://h:1"}}, "http", "", nullptr},  // never upper case for http
      {{{"http_proxy", L"http://h:1"}}, "https", "", nullptr},
      {{{"https_proxy", L"http://h:2"}}, "https", "http://h:2", "https_proxy"},
      {{{"HTTPS_PROXY", L"http://h:2"}}, "https", "http://h:2", "HTTPS_PROXY"},
      {{{"https_proxy", L""}, {"HTTPS_PROXY", L"http://h:2"}}, "https", "http://h:2", "HTTPS_PROXY"},
      {{{"https_proxy", L"http://a:1"}, {"HTTPS_PROXY", L"http://b:2"}}, "https", "http://a:1", "https_proxy"},
      {{{"all_proxy", L"h:3"}}, "http", "h:3", "all_proxy"},
      {{{"ALL_PROXY", L"h:3"}}, "https", "h:3", "ALL_PROXY"},
      {{{"all_proxy", L"a:1"}, {"ALL_PROXY", L"b:2"}}, "https", "a:1", "all_proxy"},
      {{{"http_proxy", L""}, {"all_proxy", L"a:1"}}, "http", "a:1", "all_proxy"},
      {{{"https_proxy", L"a:1"}, {"all_proxy", L"b:2"}}, "https", "a:1", "https_proxy"},
      {{{"https_proxy", L"a:1"}, {"no_proxy", L"update.example.com"}}, "https", "", nullptr},
      {{{"https_proxy", L"a:1"}, {"NO_PROXY", L"example.com"}}, "https", "", nullptr},
      // An empty no_proxy counts as unset: NO_PROXY stands.
      {{{"https_proxy", L"a:1"}, {"no_proxy", L""}, {"NO_PROXY", L"example.com"}}, "https", "", nullptr},
      {{{"https_proxy", L"a:1"}, {"no_proxy", L"other.com"}, {"NO_PROXY", L"example.com"}}, "https", "a:1",
       "https_proxy"},
  };
  for (const Case& c : cases) {
    const auto lookup = [&c](const char* name) -> std::optional<std::wstring> {
      auto found = c.variables.find(name);
      if (found == c.variables.end()) return std::nullopt;
      return found->second;
    };
    const EnvironmentProxy found = ProxyFromEnvironment(c.scheme, "update.example.com", lookup);
    SCOPED_TRACE(std::string(c.scheme) + " expecting " + c.proxy);
    EXPECT_EQ(found.address, c.proxy);
    EXPECT_STREQ(found.variable, c.variable);
  }
}

TEST(EnvironmentProxy, NoProxyListsAsCurlMatchesThem) {
  struct Case {
    const char* list;
    const char* host;
    bool named;
  };
  const Case cases[] = {
      {"*", "anything.example", true},
      {"*,other", "anything.example", false},  // '*' only alone
      {"example.com", "example.com", true},
      {"example.com", "www.example.com", true},
      {"example.com", "nonexample.com", false},
      {".example.com", "example.com", true},
      {".example.com", "www.example.com", true},
      {"example.com.", "www.EXAMPLE.com", true},
      {"EXAMPLE.com", "example.com.", true},
      {"*.example.com", "www.example.com", false},
      {"www.example.com", "example.com", false},
      {"foo, example.com", "example.com", true},
      {"foo  example.com", "example.com", true},
      {"foo,,bar", "example.com", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "localhost", false},  // names are not resolved
      {"localhost", "127.0.0.1", false},
      {"10.0.0.0/8", "10.1.2.3", true},
      {"11.0.0.0/8", "10.1.2.3", false},
      {"10.1.3.0/23", "10.1.2.3", true},
      {"10.1.2.0/24", "10.1.3.3", false},
      {"10.1.2.3/32", "10.1.2.3", true},
      {"10.1.2.3/33", "10.1.2.3", false},
      {"10.1.2.4/0", "10.1.2.3", false},  // /0 is one address to curl
      {"10.1.2.3/0", "10.1.2.3", true},
      {"10.1.2", "10.1.2.3", false},
      {".0.0.1", "127.0.0.1", false},  // an address is no name
      {"10.1.2.3.", "10.1.2.3", false},
      {"", "example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NoProxyNames(c.list, c.host), c.named) << c.list << " / " << c.host;
}

}  // namespace
