#include "net/http_download.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/text_convert.h"
#include "test_http_server.h"
#include "test_support.h"

namespace {

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

using testsupport::Pattern;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::TestHttpServer;
using testsupport::W;
using testsupport::WriteFile;

class HttpDownloadTest : public ::testing::Test {
 protected:
  // Short enough for the silent server, long enough for a busy machine; one
  // quick retry.
  HttpDownloadTest() { client_.SetOptions({{10, 3}, {2, 100}, 1}); }

  DownloadResult Get(const std::string& url) { return client_.Download(W(url), W(Target())); }
  std::string Target() const { return dir_.Path("target.bin"); }
  std::optional<std::string> TargetBytes() const { return ReadFile(Target()); }
  // The last failure's cause holds `part`. The client's own words are
  // libcurl's; WinINet's are not carried yet: there any cause will do, except
  // for the causes of our own (an answer's status, a refused address).
  void ExpectCause(const std::wstring& part) const {
    const std::wstring cause = client_.FailureCause();
#ifdef _WIN32
    const bool ours = part.starts_with(L"answered") || part.starts_with(L"no host") ||
                      part.starts_with(L"cannot be split") || part.starts_with(L"scheme") ||
                      part.starts_with(L"names a user") || part.starts_with(L"port") || part.starts_with(L"longer than");
    if (!ours) {
      EXPECT_FALSE(cause.empty());
      return;
    }
#endif
    EXPECT_NE(cause.find(part), std::wstring::npos) << platform::WideToUtf8(cause);
  }

  TempDir dir_;
  TestHttpServer server_;
  CHttpDownload client_;
};

TEST_F(HttpDownloadTest, SendsOnePlainGetWithoutProxyCacheOrCookies) {
  ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");
  ScopedEnv allProxy("ALL_PROXY", "http://127.0.0.1:9");
  ASSERT_EQ(Get(server_.Url("/bytes/10")), DOWNLOAD_OK);
  std::string log = server_.RequestLog();
  EXPECT_EQ(log.find("GET /bytes/10 HTTP/1.1\n"), 0u) << log;
  EXPECT_NE(log.find("\nUser-Agent: MyAgent\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nCache-Control: no-cache\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nPragma: no-cache\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Cookie"), std::string::npos) << log;
  EXPECT_EQ(log.find("\n\n"), log.size() - 2) << "one request only: " << log;
}

TEST_F(HttpDownloadTest, BodiesArriveWhole) {
  struct Case {
    const char* path;
    std::string body;
  };
  const Case cases[] = {
      {"/empty", ""},
      {"/bytes/1", Pattern(1)},
      {"/bytes/16384", Pattern(16384)},  // one full read, then the read of nothing
      {"/bytes/16385", Pattern(16385)},
      {"/bytes/1000000", Pattern(1000000)},
      {"/chunks/30/1000", std::string()},  // paced short reads, no length given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteFile(Target(), "older and longer content than some of the bodies");
    ASSERT_EQ(Get(server_.Url(c.path)), DOWNLOAD_OK);
    std::string expected = c.body;
    if (std::string(c.path) == "/chunks/30/1000")
      for (int i = 0; i < 30; ++i) expected += Pattern(1000);
    EXPECT_EQ(TargetBytes(), expected);
  }
}

TEST_F(HttpDownloadTest, OneObjectServesSeveralTransfers) {
  ASSERT_EQ(Get(server_.Url("/bytes/5")), DOWNLOAD_OK);
  ASSERT_EQ(Get(server_.Url("/status/404")), DOWNLOAD_NET_ERROR);
  ASSERT_EQ(Get(server_.Url("/bytes/7")), DOWNLOAD_OK);
  EXPECT_EQ(TargetBytes(), Pattern(7));
}

// No file is created (and an older one is left alone) unless a response
// below 400 begins to arrive.
TEST_F(HttpDownloadTest, FailuresBeforeTheResponseLeaveTheTargetAlone) {
  std::string refusedUrl;
  {
    TestHttpServer gone;
    refusedUrl = gone.Url("/bytes/5");
  }
  struct Case {
    std::string url;
    DownloadResult result;
    std::wstring cause;  // a part of the failure's cause
  };
  const Case cases[] = {
      {server_.Url("/status/404"), DOWNLOAD_NET_ERROR, L"answered 404"},  // an error page is not the file
      {server_.Url("/status/500"), DOWNLOAD_NET_ERROR, L"answered 500"},
      {server_.Url("/status/302"), DOWNLOAD_NET_ERROR, L"answered 302"},  // no Location: not the file either
      {server_.Url("/silent"), DOWNLOAD_NET_ERROR, L"bytes a second"},  // fails after the stall time
      {server_.Url("/close"), DOWNLOAD_NET_ERROR, L"Empty reply from server"},  // no answer at all
      {refusedUrl, DOWNLOAD_NET_ERROR, L"Couldn't connect to server"},
      {"http://no host/x", DOWNLOAD_NET_ERROR, L"no host that can be reached"},  // cannot be resolved
      {"http://user@127.0.0.1/x", DOWNLOAD_BAD_URL, L"names a user"},
      {"http://user:pw@127.0.0.1:" + std::to_string(server_.port()) + "/bytes/5", DOWNLOAD_BAD_URL, L"names a user"},
      {"ftp://127.0.0.1:" + std::to_string(server_.port()) + "/bytes/5", DOWNLOAD_BAD_URL, L"scheme"},
      {"http://127.0.0.1:" + std::to_string(server_.port()) + "x/bytes/5", DOWNLOAD_BAD_URL, L"port"},
      {server_.Url("/loop"), DOWNLOAD_NET_ERROR, L"redirects"},
      {server_.Url("/redirect/11"), DOWNLOAD_NET_ERROR, L"redirects"},
      {server_.Url(""), DOWNLOAD_BAD_URL, L"cannot be split"},
      {server_.Url("/"), DOWNLOAD_BAD_URL, L"cannot be split"},
      {"http://127.0.0.1/", DOWNLOAD_BAD_URL, L"cannot be split"},
      {"http://127.0.0.1:65536/x", DOWNLOAD_BAD_URL, L"port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::remove(Target().c_str());
    EXPECT_EQ(Get(c.url), c.result);
    ExpectCause(c.cause);
    EXPECT_EQ(TargetBytes(), std::nullopt);
    WriteFile(Target(), "old");
    EXPECT_EQ(Get(c.url), c.result);
    EXPECT_EQ(TargetBytes(), "old");
  }
  // A success leaves no cause of an earlier failure behind.
  ASSERT_EQ(Get(server_.Url("/bytes/5")), DOWNLOAD_OK);
  EXPECT_EQ(client_.FailureCause(), L"");
}

// What arrived before the reset stays in the file, in order.
TEST_F(HttpDownloadTest, AResetInTheBodyIsANetworkError) {
  EXPECT_EQ(Get(server_.Url("/reset/50000")), DOWNLOAD_NET_ERROR);
  ExpectCause(L"Connection reset by peer");
  std::string got = TargetBytes().value_or("missing");
  EXPECT_EQ(got, Pattern(50000).substr(0, got.size()));
}

// A byte limit cuts an answer that would pass it, whether or not its length
// is announced; an announced one is refused before the target is made.
TEST_F(HttpDownloadTest, AnAnswerPastTheByteLimitIsCutAndFails) {
  std::string chunks;
  for (int i = 0; i < 30; ++i) chunks += Pattern(1000);
  struct Case {
    const char* path;
    std::uint64_t maxBytes;
    std::optional<std::string> whole;  // the target after a success; none: cut
  };
  const Case cases[] = {
      {"/bytes/100", 100, Pattern(100)},
      {"/bytes/100", 99, std::nullopt},
      {"/empty", 0, ""},
      {"/bytes/1", 0, std::nullopt},
      {"/bytes/1000000", 65536, std::nullopt},
      {"/redirect/2", 7, "arrived"},  // the redirects' own bodies do not count
      {"/chunks/30/1000", 30000, chunks},
      {"/chunks/30/1000", 29999, std::nullopt},  // no length announced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.maxBytes));
    std::remove(Target().c_str());
    const std::string request = std::string("GET ") + c.path + " HTTP/1.1\n";
    const std::size_t asked = Occurrences(server_.RequestLog(), request);
    const DownloadResult result = client_.Download(server_.WUrl(c.path), W(Target()), c.maxBytes);
    if (c.whole) {
      EXPECT_EQ(result, DOWNLOAD_OK);
      EXPECT_EQ(TargetBytes(), c.whole);
      continue;
    }
    EXPECT_EQ(result, DOWNLOAD_NET_ERROR);
    ExpectCause(L"longer than the " + std::to_wstring(c.maxBytes) + L" bytes allowed");
    EXPECT_LE(TargetBytes().value_or("").size(), c.maxBytes);
    EXPECT_EQ(Occurrences(server_.RequestLog(), request), asked + 1) << "a cut transfer is not tried again";
  }
}

TEST_F(HttpDownloadTest, TargetInAMissingFolderIsAFileErrorAfterTheRequest) {
  EXPECT_EQ(client_.Download(server_.WUrl("/bytes/5"), W(dir_.Path("no/such/folder/x"))),
            DOWNLOAD_FILE_ERROR);
  EXPECT_EQ(server_.RequestLog().find("GET /bytes/5 HTTP/1.1\n"), 0u);
}

TEST_F(HttpDownloadTest, RedirectsAreFollowedUpToTen) {
  ASSERT_EQ(Get(server_.Url("/redirect/10")), DOWNLOAD_OK);
  EXPECT_EQ(TargetBytes(), "arrived");  // no redirect body mixed in
}

TEST_F(HttpDownloadTest, AddressFormsOfTheSplit) {
  std::string port = std::to_string(server_.port());
  const std::string urls[] = {
      "http://127.0.0.1: " + port + "/bytes/3",  // blank before the port
      "HTTP://127.0.0.1:" + port + "/bytes/3",   // schemes know no letter case
      "http://127.0.0.1:" + port + "/bytes/3 and more",
      "http://localhost:" + port + "/bytes/3",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    std::remove(Target().c_str());
    ASSERT_EQ(Get(url), DOWNLOAD_OK);
    EXPECT_EQ(TargetBytes(), Pattern(3));
  }
}

TEST_F(HttpDownloadTest, PathIsSentEncodedOnlyWhereItMustBe) {
  client_.Download(server_.WUrl("/files/a%20b?x=1&y=\u4e2d#frag"), W(Target()));
  EXPECT_EQ(server_.RequestLog().find("GET /files/a%20b?x=1&y=%E4%B8%AD%23frag HTTP/1.1\n"), 0u)
      << server_.RequestLog();
}

class HttpsDownloadTest : public HttpDownloadTest {
 protected:
  static void SetUpTestSuite() {
    certDir_ = new TempDir;
    certs_ = new testsupport::TestCertificates(testsupport::MakeTestCertificates(certDir_->path()));
  }
  static void TearDownTestSuite() {
    delete certs_;
    delete certDir_;
  }

  HttpsDownloadTest() : tls_(TestHttpServer::Options{"", certs_}) {}

  static TempDir* certDir_;
  static testsupport::TestCertificates* certs_;
  TestHttpServer tls_;
};

TempDir* HttpsDownloadTest::certDir_ = nullptr;
testsupport::TestCertificates* HttpsDownloadTest::certs_ = nullptr;

#ifdef _WIN32
// The system's trust store decides, and this suite's CA is not in it (Wine's
// client names the untrusted chain a failed revocation check). A trusted one
// is tested end to end, in the e2e test's own prefix.
TEST_F(HttpsDownloadTest, RefusesAServerTheSystemCannotVouchFor) {
  const std::string urls[] = {
      tls_.Url("/bytes/20"),
      "HTTPS://localhost:" + std::to_string(tls_.port()) + "/bytes/20",  // secure as well
      server_.Url("/to?" + tls_.Url("/bytes/20")),  // after a step up from plain HTTP
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Get(url), DOWNLOAD_NET_ERROR);
    EXPECT_EQ(TargetBytes(), std::nullopt);
  }
}
#else
TEST_F(HttpsDownloadTest, TrustedThroughTheNamedBundleOnly) {
  {
    ScopedEnv trust("SSL_CERT_FILE", certs_->caFile);
    ASSERT_EQ(Get(tls_.Url("/bytes/20000")), DOWNLOAD_OK);
    EXPECT_EQ(TargetBytes(), Pattern(20000));
    std::remove(Target().c_str());
    // Schemes know no letter case: this one is secure as well.
    ASSERT_EQ(Get("HTTPS://localhost:" + std::to_string(tls_.port()) + "/bytes/4"), DOWNLOAD_OK);
    EXPECT_EQ(TargetBytes(), Pattern(4));
    std::remove(Target().c_str());
  }
  ScopedEnv system("SSL_CERT_FILE", std::nullopt);
  EXPECT_EQ(Get(tls_.Url("/bytes/20")), DOWNLOAD_NET_ERROR);
  EXPECT_EQ(TargetBytes(), std::nullopt);
}

TEST_F(HttpsDownloadTest, RedirectsNeverLeaveHttps) {
  ScopedEnv trust("SSL_CERT_FILE", certs_->caFile);
  std::string plain = server_.Url("/bytes/6");
  std::string secure = tls_.Url("/bytes/6");
  // Up from HTTP is fine.
  ASSERT_EQ(Get(server_.Url("/to?" + secure)), DOWNLOAD_OK);
  EXPECT_EQ(TargetBytes(), Pattern(6));
  std::remove(Target().c_str());
  // Down to HTTP is refused, directly or after a step up.
  EXPECT_EQ(Get(tls_.Url("/to?" + plain)), DOWNLOAD_NET_ERROR);
  EXPECT_EQ(Get(server_.Url("/to?" + tls_.Url("/to?" + plain))), DOWNLOAD_NET_ERROR);
  EXPECT_EQ(TargetBytes(), std::nullopt);
  EXPECT_EQ(server_.RequestLog().find("GET /bytes/6"), std::string::npos);
}

#endif

}  // namespace
