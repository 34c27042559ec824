#include "net/download_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
        return true;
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
// An error page between them is read and dropped: its connection serves the next file too.
TEST_F(DownloadBatchTest, TheNextRunOfTheSameBatchFindsItsConnectionOpen) {
  TempDir www;
  WriteFile(www.Path("a"), "first");
  WriteFile(www.Path("b"), "second");
  TestHttpServer::Proxy proxy{0, 0};
  TestHttpServer server({www.path(), nullptr, true, &proxy});
  {
    CDownloadBatch batch(Options(1));
    EXPECT_EQ(batch.Run({Job(server, "/files/a", "a")}, nullptr).front(), DOWNLOAD_OK);
    EXPECT_EQ(batch.Run({Job(server, "/status/404", "missing")}, nullptr).front(), DOWNLOAD_NET_ERROR);
    EXPECT_EQ(batch.FailureCause(0), L"the server answered 404");
    EXPECT_EQ(batch.Run({Job(server, "/files/b", "b")}, nullptr).front(), DOWNLOAD_OK);
  }
  EXPECT_EQ(Target("b"), "second");
  EXPECT_EQ(Target("missing"), "<missing>");
  EXPECT_EQ(server.ProxyConnections(), 1);
}

#ifndef _WIN32
// Over HTTP/1.1, plain or over TLS without HTTP/2 from the server, a run
// after the first opens the other connections with its own first transfers,
// up to the limit, and asks for nothing beside the files.
TEST_F(DownloadBatchTest, OverHttp11TheFirstTransfersOpenTheOtherConnections) {
  TempDir www;
  TempDir certFolder;
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  for (const std::string& name : names) WriteFile(www.Path(name), std::string(1000, name[0]));
  const testsupport::TestCertificates certs = testsupport::MakeTestCertificates(certFolder.path());
  testsupport::ScopedEnv trust("SSL_CERT_FILE", certs.caFile);
  for (const testsupport::TestCertificates* tls : {static_cast<const testsupport::TestCertificates*>(nullptr), &certs}) {
    SCOPED_TRACE(tls ? "https" : "http");
    TestHttpServer::Proxy proxy{20, 0};
    TestHttpServer server({www.path(), tls, true, &proxy});
    CDownloadBatch batch(Options());
    EXPECT_EQ(batch.Run({Job(server, "/files/a", "a")}, nullptr), std::vector<DownloadResult>{DOWNLOAD_OK});
    EXPECT_EQ(server.ProxyConnections(), 1);
    std::vector<DownloadJob> jobs;
    for (std::size_t i = 1; i < names.size(); ++i) jobs.push_back(Job(server, "/files/" + names[i], names[i]));
    EXPECT_EQ(batch.Run(jobs, nullptr), std::vector<DownloadResult>(jobs.size(), DOWNLOAD_OK));
    EXPECT_EQ(Target("i"), std::string(1000, 'i'));
    const std::string log = server.RequestLog();
    EXPECT_EQ(Requests(log).size(), names.size()) << log;  // one GET a file, no HEAD
    EXPECT_EQ(log.find("HEAD "), std::string::npos) << log;
    EXPECT_EQ(server.ProxyConnections(), 4);
  }
}
#endif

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
  EXPECT_EQ(ReadFile(dir_.Path("t.tag")), "\"v1\"\n200000\n100000\n");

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
    if (tag) WriteFile(dir_.Path("t.tag"), *tag + "\n200000\n30\n");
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
  std::vector<DownloadResult> results = CDownloadBatch(Options(2)).Run(jobs, [&](std::size_t i, DownloadResult r) {
    reports.emplace_back(i, r);
    return true;
  });
  EXPECT_EQ(reports, (std::vector<std::pair<std::size_t, DownloadResult>>{{0, DOWNLOAD_OK}, {1, DOWNLOAD_NET_ERROR}}));
  EXPECT_EQ(results[0], DOWNLOAD_OK);
  EXPECT_EQ(results[1], DOWNLOAD_NET_ERROR);
  EXPECT_EQ(Target("slow").size(), 40000u);
  EXPECT_EQ(server.RequestLog().find("/status/410"), std::string::npos) << "nothing starts behind a failure";
}

// Whatever a server answers to a resume, the file is whole or the job fails:
// a 206 must be exactly the rest of the version and length we hold.
TEST_F(DownloadBatchTest, MisbehavingAnswersToAResumeNeverMakeAWholeFile) {
  constexpr std::size_t kSize = 200000;
  const std::string whole = Pattern(kSize);
  struct Case {
    std::string answer;
    DownloadResult result;
    std::size_t requests;
    bool lastAskedForARange;
  } cases[] = {
      {"short", DOWNLOAD_NET_ERROR, 3, true},     // 100 bytes of the rest, then a clean close
      {"unframed", DOWNLOAD_NET_ERROR, 3, true},  // the same, delimited by the close alone
      {"offset", DOWNLOAD_NET_ERROR, 3, true},    // the rest from another byte
      {"end", DOWNLOAD_NET_ERROR, 3, true},       // one byte short of the end
      {"total", DOWNLOAD_OK, 3, false},           // another whole length: fetched again from zero
      {"whole", DOWNLOAD_OK, 2, true},            // the range ignored: the whole file
  };
  TestHttpServer server({"", nullptr, true, nullptr});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string path = "/partial/" + std::to_string(kSize) + "?whole=1&answer=" + c.answer;
    std::remove(dir_.Path("t").c_str());
    Recording seen(dir_.Path("t"));
    CDownloadBatch batch(Options());
    EXPECT_EQ(batch.Run({Job(server, path, "t", &seen)}, nullptr).front(), c.result);
    std::vector<std::string> requests = Requests(server.RequestLog(), path);
    EXPECT_EQ(requests.size(), c.requests) << server.RequestLog();
    EXPECT_EQ(requests.back().find("\nRange: bytes=") != std::string::npos, c.lastAskedForARange);
    const std::string got = Target("t");
    if (c.result == DOWNLOAD_OK) {
      EXPECT_EQ(got, whole);
      EXPECT_EQ(seen.bytes, whole);
      EXPECT_EQ(batch.FailureCause(0), L"");
    } else {
      // What stays is a true beginning of the file, to be resumed later.
      EXPECT_LT(got.size(), kSize);
      EXPECT_EQ(got, whole.substr(0, got.size()));
      EXPECT_FALSE(batch.FailureCause(0).empty());
    }
  }
}

// Jobs pausing before their next attempt hold their places among the
// transfers, so a failing server is asked a bounded number of times.
TEST_F(DownloadBatchTest, RetriesOfManyFailingJobsStayWithinTheTransfers) {
  constexpr int kJobs = 60;
  TestHttpServer server({"", nullptr, true, nullptr});
  std::vector<DownloadJob> jobs;
  for (int i = 0; i < kJobs; ++i)
    jobs.push_back(Job(server, "/flaky/1000?fail=503&times=99&job=" + std::to_string(i), "p" + std::to_string(i)));
  DownloadOptions options = Options();
  options.retry = {4, 50};
  std::vector<std::size_t> reports;
  std::vector<DownloadResult> results = CDownloadBatch(options).Run(jobs, [&](std::size_t i, DownloadResult) {
    reports.push_back(i);
    return true;
  });
  EXPECT_EQ(reports, std::vector<std::size_t>{0});
  EXPECT_EQ(results[0], DOWNLOAD_NET_ERROR);
  const std::size_t asked = Requests(server.RequestLog()).size();
  EXPECT_GE(asked, 4u);  // every attempt of the first
  EXPECT_LE(asked, 4u * 4u) << "more than 4 transfers' attempts";
}

// Refuses every file: the first refusal ends the batch like a failed transfer.
class Refusing : public DownloadObserver {
 public:
  void OnBegin(std::uint64_t) override {}
  void OnData(const char*, std::size_t) override {}
  bool Accepts() override { return false; }
};

TEST_F(DownloadBatchTest, ARefusedFileStopsTheBatchAndIsNotTriedAgain) {
  TestHttpServer server({"", nullptr, true, nullptr});
  Refusing refusing;
  std::vector<DownloadJob> jobs = {Job(server, "/bytes/100", "a"), Job(server, "/bytes/200", "b", &refusing),
                                   Job(server, "/bytes/300", "c"), Job(server, "/bytes/400", "d")};
  std::vector<std::pair<std::size_t, DownloadResult>> reports;
  CDownloadBatch batch(Options(1));
  std::vector<DownloadResult> results = batch.Run(jobs, [&](std::size_t i, DownloadResult r) {
    reports.emplace_back(i, r);
    return true;
  });
  EXPECT_EQ(reports, (std::vector<std::pair<std::size_t, DownloadResult>>{{0, DOWNLOAD_OK}, {1, DOWNLOAD_REFUSED}}));
  EXPECT_FALSE(batch.FailureCause(1).empty());
  const std::string log = server.RequestLog();
  EXPECT_EQ(Requests(log, "/bytes/200").size(), 1u) << log;
  EXPECT_EQ(log.find("/bytes/300"), std::string::npos) << "nothing starts behind a refusal";
  EXPECT_FALSE(ReadFile(dir_.Path("b.tag")));
}

// The report of a job may stop the batch as well (its file could not be kept).
TEST_F(DownloadBatchTest, AReportThatSaysNoStopsTheBatch) {
  TestHttpServer server({"", nullptr, true, nullptr});
  // On WinINet a worker may take the next job before the report comes: it is cut off then.
  std::vector<DownloadJob> jobs = {Job(server, "/bytes/100", "a"), Job(server, "/bytes/200", "b"),
                                   Job(server, "/chunks/300/1000", "c"), Job(server, "/bytes/400", "d")};
  std::vector<std::size_t> reports;
  std::vector<DownloadResult> results = CDownloadBatch(Options(1)).Run(jobs, [&](std::size_t i, DownloadResult) {
    reports.push_back(i);
    return i == 0;
  });
  EXPECT_EQ(reports, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(results[2], DOWNLOAD_NET_ERROR) << "never started, or cut off";
  EXPECT_EQ(server.RequestLog().find("/bytes/400"), std::string::npos) << server.RequestLog();
}

// A failure ends the batch at once, even while later transfers wait on a
// server that says nothing, before its head or in the body (each client's
// blocked calls are cut off).
TEST_F(DownloadBatchTest, AStopCutsOffTransfersBlockedOnASilentServer) {
  TestHttpServer server({"", nullptr, true, nullptr});
  DownloadOptions patient = Options();
  patient.timeouts = {60, 60, 1024};
  // The first job takes about 3 s, so the other workers are blocked before the failure is reported;
  // the failure itself comes after 1 s, as nothing starts behind a failure already known.
  std::vector<DownloadJob> jobs = {Job(server, "/chunks/300/1000", "first"), Job(server, "/status/404?after=1", "gone"),
                                   Job(server, "/silent", "s1"), Job(server, "/flaky/300000?fail=stall", "s2")};
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> failed;
  std::vector<DownloadResult> results = CDownloadBatch(patient).Run(jobs, [&](std::size_t, DownloadResult r) {
    if (r != DOWNLOAD_OK) failed = std::chrono::steady_clock::now();
    return true;
  });
  const auto end = std::chrono::steady_clock::now();
  EXPECT_EQ(results[1], DOWNLOAD_NET_ERROR);
  EXPECT_EQ(Requests(server.RequestLog(), "/silent").size(), 1u) << server.RequestLog();
  EXPECT_EQ(Requests(server.RequestLog(), "/flaky/300000?fail=stall").size(), 1u) << server.RequestLog();
  EXPECT_EQ(Target("s2"), Pattern(300000).substr(0, 150000)) << "what arrived stays for a resume";
  // Far below the 60 s the silent ones would take (30 s before this server
  // gives up); room for a busy machine.
  EXPECT_LT(end - start, std::chrono::seconds(15));
  ASSERT_TRUE(failed);
  EXPECT_LT(end - *failed, std::chrono::seconds(3)) << "the stop comes at once after the failure";
}

// One byte every 0.1 s is under a floor of 100 bytes a second: a stall, tried
// again, then a failure, on both clients alike.
TEST_F(DownloadBatchTest, ATrickleUnderTheFloorIsAStall) {
  TestHttpServer server({"", nullptr, true, nullptr});
  DownloadOptions options = Options();
  options.timeouts = {10, 1, 100};
  options.retry = {2, 50};
  CDownloadBatch batch(options);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(batch.Run({Job(server, "/trickle/100000", "t")}, nullptr).front(), DOWNLOAD_NET_ERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(Requests(server.RequestLog(), "/trickle/100000").size(), 2u);
  EXPECT_NE(batch.FailureCause(0).find(L"100 bytes a second"), std::wstring::npos);
  const std::string got = Target("t");
  EXPECT_EQ(got, Pattern(100000).substr(0, got.size()));
}

// Only bytes the tag says were on the disk are kept; a tail a power cut may
// have torn (zeros here) is fetched again.
TEST_F(DownloadBatchTest, APartialFileIsTrustedOnlyAsFarAsItWasFlushed) {
  const std::string whole = Pattern(200000);
  TestHttpServer server({"", nullptr, true, nullptr});
  WriteFile(dir_.Path("t"), whole.substr(0, 60000) + std::string(40000, '\0'));
  WriteFile(dir_.Path("t.tag"), "\"v1\"\n200000\n60000\n");
  Recording seen(dir_.Path("t"));
  ASSERT_EQ(CDownloadBatch(Options()).Run({Job(server, "/flaky/200000?times=0", "t", &seen)}, nullptr).front(), DOWNLOAD_OK);
  EXPECT_EQ(Target("t"), whole);
  EXPECT_EQ(seen.begins, std::vector<std::uint64_t>{60000});
  std::vector<std::string> requests = Requests(server.RequestLog());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\nRange: bytes=60000-\n"), std::string::npos) << requests[0];
}

}  // namespace
