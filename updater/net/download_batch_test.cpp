#include "net/download_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_http_server.h"
#include "test_support.h"

namespace {

using testsupport::Pattern;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::TestHttpServer;
using testsupport::W;
using testsupport::WriteFile;

// Keeps what a hash would see: the kept bytes of the file, then the new ones.
class Recording : public DownloadObserver {
 public:
  explicit Recording(std::string path) : path_(std::move(path)) {}
  void OnBegin(std::uint64_t keptBytes) override {
    begins.push_back(keptBytes);
    bytes = ReadFile(path_).value_or("").substr(0, keptBytes);
  }
  void OnData(const char* data, std::size_t size) override { bytes.append(data, size); }

  std::vector<std::uint64_t> begins;
  std::string bytes;

 private:
  std::string path_;
};

// Each request's block of the server's log, of those for `path` when given.
std::vector<std::string> Requests(const std::string& log, const std::string& path = "") {
  std::vector<std::string> out;
  for (std::size_t at = 0, end; (end = log.find("\n\n", at)) != std::string::npos; at = end + 2)
    if (path.empty() || log.compare(at, 5 + path.size(), "GET " + path + " ") == 0)
      out.push_back(log.substr(at, end - at + 1));
  return out;
}

class DownloadBatchTest : public ::testing::Test {
 protected:
  // Short pauses; a stall limit long enough for a busy machine.
  DownloadOptions Options(int transfers = 4) const { return {{10, 3}, {3, 100}, transfers}; }

  DownloadJob Job(const TestHttpServer& server, const std::string& path, const std::string& name,
                  DownloadObserver* observer = nullptr) const {
    return {server.WUrl(path), dir_.WPath(name), dir_.WPath(name + ".tag"), observer};
  }
  std::string Target(const std::string& name) const { return ReadFile(dir_.Path(name)).value_or("<missing>"); }

  TempDir dir_;
};

TEST_F(DownloadBatchTest, FetchesSeveralAtOnceOverKeptConnectionsAndReportsInListOrder) {
  TempDir www;
  constexpr int kFiles = 12;
  for (int i = 0; i < kFiles; ++i)
    WriteFile(www.Path("f" + std::to_string(i)), std::string(20000 + i * 1000, static_cast<char>('a' + i)));
  TestHttpServer::Proxy proxy{30, 0};
  TestHttpServer server({www.path(), nullptr, true, &proxy});
  std::vector<DownloadJob> jobs;
  std::vector<Recording> seen;
  seen.reserve(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    seen.emplace_back(dir_.Path("f" + std::to_string(i)));
    jobs.push_back(Job(server, "/files/f" + std::to_string(i), "f" + std::to_string(i), &seen.back()));
  }
  std::vector<std::size_t> order;
  std::vector<DownloadResult> results =
      CDownloadBatch(Options()).Run(jobs, [&](std::size_t i, DownloadResult r) {
        EXPECT_EQ(r, DOWNLOAD_OK);
        EXPECT_EQ(Target("f" + std::to_string(i)).size(), 20000u + i * 1000) << "reported before it was whole";
        order.push_back(i);
      });
  std::vector<std::size_t> listOrder(kFiles);
  for (int i = 0; i < kFiles; ++i) listOrder[i] = i;
  EXPECT_EQ(order, listOrder);
  EXPECT_EQ(results, std::vector<DownloadResult>(kFiles, DOWNLOAD_OK));
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "f" + std::to_string(i);
    EXPECT_EQ(Target(name), std::string(20000 + i * 1000, static_cast<char>('a' + i)));
    EXPECT_EQ(seen[i].bytes, Target(name));
    EXPECT_EQ(seen[i].begins, std::vector<std::uint64_t>{0});
    EXPECT_FALSE(ReadFile(dir_.Path(name + ".tag"))) << "the tag outlived the whole file";
  }
  // Four transfers at once, each connection kept for the next file.
  EXPECT_GE(server.ProxyConnections(), 2);
  EXPECT_LE(server.ProxyConnections(), 4);
  std::string log = server.RequestLog();
  EXPECT_EQ(Requests(log).size(), static_cast<std::size_t>(kFiles));
  EXPECT_NE(log.find("GET /files/f11 HTTP/1.1\n"), std::string::npos) << log;
}

// A broken transfer is tried again after a pause and resumes where it broke
// off while the server still has the same version; never one that cannot succeed.
TEST_F(DownloadBatchTest, BrokenTransfersAreRetriedAndResumedWithoutMixingVersions) {
  const std::string whole = Pattern(300000);
  std::string reversed = whole;
  std::reverse(reversed.begin(), reversed.end());
  struct Case {
    std::string path;
    DownloadResult result;
    std::string body;  // when the result is OK
    std::size_t requests;
    std::vector<std::uint64_t> begins;  // of the observer
    bool resumed;                       // the last request asked for the rest only
  } cases[] = {
      {"/flaky/300000?fail=reset&times=1", DOWNLOAD_OK, whole, 2, {0, 150000}, true},
      {"/flaky/300000?fail=stall&times=1", DOWNLOAD_OK, whole, 2, {0, 150000}, true},
      {"/flaky/300000?fail=reset&times=2", DOWNLOAD_OK, whole, 3, {0, 150000, 225000}, true},
      // The server ignores the range: the file starts again from zero.
      {"/flaky/300000?fail=reset&times=1&ranges=0", DOWNLOAD_OK, whole, 2, {0, 0}, false},
      // Another version since the break: If-Range gets the whole new one.
      {"/flaky/300000?fail=reset&times=1&change=1", DOWNLOAD_OK, reversed, 2, {0, 0}, false},
      {"/flaky/300000?fail=503&times=1", DOWNLOAD_OK, whole, 2, {0}, false},
      {"/flaky/300000?fail=504&times=2", DOWNLOAD_OK, whole, 3, {0}, false},
      {"/flaky/300000?fail=503&times=9", DOWNLOAD_NET_ERROR, "", 3, {}, false},
      {"/flaky/300000?fail=reset&times=9", DOWNLOAD_NET_ERROR, "", 3, {0, 150000, 225000}, true},
      {"/silent", DOWNLOAD_NET_ERROR, "", 3, {}, false},  // a stall past the limit, each time
      {"/status/404", DOWNLOAD_NET_ERROR, "", 1, {}, false},
      {"/status/500", DOWNLOAD_NET_ERROR, "", 1, {}, false},
  };
  TestHttpServer server({"", nullptr, true, nullptr});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Recording seen(dir_.Path("t"));
    std::remove(dir_.Path("t").c_str());
    DownloadResult result = CDownloadBatch(Options()).Run({Job(server, c.path, "t", &seen)}, nullptr).front();
    EXPECT_EQ(result, c.result);
    std::vector<std::string> requests = Requests(server.RequestLog(), c.path);
    ASSERT_EQ(requests.size(), c.requests) << server.RequestLog();
    EXPECT_EQ(seen.begins, c.begins);
    if (c.result == DOWNLOAD_OK) {
      EXPECT_EQ(Target("t"), c.body);
      EXPECT_EQ(seen.bytes, c.body);
      EXPECT_FALSE(ReadFile(dir_.Path("t.tag")));
    }
    EXPECT_EQ(requests.front().find("Range:"), std::string::npos);
    if (c.resumed) {
      EXPECT_NE(requests.back().find("\nRange: bytes=" + std::to_string(c.begins.back()) + "-\n"), std::string::npos)
          << requests.back();
      EXPECT_NE(requests.back().find("\nIf-Range: \"v1\"\n"), std::string::npos) << requests.back();
    }
  }
}

// A partial file and its tag, left by a run that gave up, are resumed by the
// next run only while they are the server's version.
TEST_F(DownloadBatchTest, APartialFileOfAnEarlierRunResumesAgainstItsVersion) {
  const std::string whole = Pattern(200000);
  TestHttpServer server({"", nullptr, true, nullptr});
  DownloadOptions once = Options();
  once.retry.attempts = 1;
  const std::string path = "/flaky/200000?fail=reset&times=1";
  ASSERT_EQ(CDownloadBatch(once).Run({Job(server, path, "t")}, nullptr).front(), DOWNLOAD_NET_ERROR);
  EXPECT_EQ(Target("t"), whole.substr(0, 100000));
  EXPECT_EQ(ReadFile(dir_.Path("t.tag")), "\"v1\"");

  Recording seen(dir_.Path("t"));
  ASSERT_EQ(CDownloadBatch(Options()).Run({Job(server, path, "t", &seen)}, nullptr).front(), DOWNLOAD_OK);
  EXPECT_EQ(Target("t"), whole);
  EXPECT_EQ(seen.bytes, whole);
  EXPECT_EQ(seen.begins, std::vector<std::uint64_t>{100000});
  std::vector<std::string> requests = Requests(server.RequestLog());
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("\nRange: bytes=100000-\n"), std::string::npos) << requests[1];
  EXPECT_FALSE(ReadFile(dir_.Path("t.tag")));

  // A tag of another version, or none: the file is fetched whole from zero.
  for (std::optional<std::string> tag : {std::optional<std::string>("\"v0\""), std::optional<std::string>()}) {
    WriteFile(dir_.Path("t"), "stale bytes of another version");
    std::remove(dir_.Path("t.tag").c_str());
    if (tag) WriteFile(dir_.Path("t.tag"), *tag);
    ASSERT_EQ(CDownloadBatch(Options()).Run({Job(server, "/flaky/200000", "t")}, nullptr).front(), DOWNLOAD_OK);
    EXPECT_EQ(Target("t"), whole);
  }
}

// The proxy resets every connection after 120000 bytes: each retry gets further.
TEST_F(DownloadBatchTest, ResumesAcrossConnectionsResetByTheNetwork) {
  TempDir www;
  const std::string big = Pattern(300000);
  WriteFile(www.Path("big"), big);
  TestHttpServer::Proxy proxy{5, 120000};
  TestHttpServer server({www.path(), nullptr, true, &proxy});
  DownloadOptions options = Options();
  options.retry.attempts = 4;
  ASSERT_EQ(CDownloadBatch(options).Run({Job(server, "/files/big", "big")}, nullptr).front(), DOWNLOAD_OK);
  EXPECT_EQ(Target("big"), big);
  std::vector<std::string> requests = Requests(server.RequestLog());
  ASSERT_EQ(requests.size(), 3u) << server.RequestLog();
  EXPECT_NE(requests[2].find("\nIf-Range: "), std::string::npos) << requests[2];
}

// The first failure in list order ends the batch and is the last report,
// however the transfers finish in time.
TEST_F(DownloadBatchTest, TheFirstFailureInListOrderEndsTheBatch) {
  TestHttpServer server;
  std::vector<DownloadJob> jobs = {Job(server, "/chunks/40/1000", "slow"), Job(server, "/status/404", "gone"),
                                   Job(server, "/bytes/10", "after"), Job(server, "/status/410", "later")};
  std::vector<std::pair<std::size_t, DownloadResult>> reports;
  std::vector<DownloadResult> results = CDownloadBatch(Options(2)).Run(
      jobs, [&](std::size_t i, DownloadResult r) { reports.emplace_back(i, r); });
  EXPECT_EQ(reports, (std::vector<std::pair<std::size_t, DownloadResult>>{{0, DOWNLOAD_OK}, {1, DOWNLOAD_NET_ERROR}}));
  EXPECT_EQ(results[0], DOWNLOAD_OK);
  EXPECT_EQ(results[1], DOWNLOAD_NET_ERROR);
  EXPECT_EQ(Target("slow").size(), 40000u);
  EXPECT_EQ(server.RequestLog().find("/status/410"), std::string::npos) << "nothing starts behind a failure";
}

}  // namespace
