// A real HTTP(S) server on 127.0.0.1 for the tests (http_test_server.py),
// started on a free port and stopped again, each within bounded time.
#pragma once

#include <string>

#include "helper_process.h"
#include "test_support.h"

namespace testsupport {

struct TestCertificates {
  std::string caFile;  // trust this (SSL_CERT_FILE) to accept the server
  std::string certFile;
  std::string keyFile;
};

// The bytes the server sends for /bytes/N and /flaky/N: byte i is i % 251.
std::string Pattern(std::size_t n);

// A test CA made with openssl in `folder`, and a certificate for 127.0.0.1 and
// localhost signed by it.
TestCertificates MakeTestCertificates(const std::string& folder);

class TestHttpServer {
 public:
  // A delaying proxy (delay_proxy.py) in front of the server.
  struct Proxy {
    int delayMs = 0;  // each way
    long resetAfter = 0;  // bytes to the client after which a connection is reset; 0: never
  };
  struct Options {
    std::string root;                          // served under /files/
    const TestCertificates* tls = nullptr;     // HTTPS when set
    bool keepAlive = false;                    // HTTP/1.1 with connections kept open
    const Proxy* proxy = nullptr;              // Url() then leads through the proxy
  };

  TestHttpServer() : TestHttpServer(Options{}) {}
  explicit TestHttpServer(const Options& options);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https) followed by `path`.
  std::string Url(const std::string& path) const;
  std::wstring WUrl(const std::string& path) const { return W(Url(path)); }
  // The request line and header lines of every request so far, each request
  // followed by an empty line.
  std::string RequestLog() const;
  // Connections the proxy has accepted.
  int ProxyConnections() const;

 private:
  TempDir state_;
  HelperProcess server_;
  HelperProcess proxy_;  // declared after the server: stopped first
  int port_ = 0;
  bool tls_ = false;
};

}  // namespace testsupport
