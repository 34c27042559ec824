/*
 * Starts the scripted server, and on request a delaying proxy in front of it, as helper processes,
 * and reads what they did from log files in a temporary folder of its own. Each process reports
 * its port through a file there. With a proxy, port_ is overwritten by the proxy's port, which is
 * how Url comes to lead through it.
 */
#include "test_http_server.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace testsupport {

std::string Pattern(std::size_t n) {
  std::string out(n, '\0');
  // Byte 250 is 250 and byte 251 is 0 again. Byte 256 is 5, so data shifted by a block of 256 does
  // not match by accident.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

TestCertificates MakeTestCertificates(const std::string& folder) {
  // Running past 60 seconds ends here too, since RunHelper then returns -1.
  if (RunHelper({LMU_TEST_SERVER_SCRIPT, "--make-certs", HostPath(folder)}, std::chrono::seconds(60)) != 0)
    throw std::runtime_error("openssl failed");
  std::string separator(1, kSeparator);
  return {folder + separator + "ca.pem", folder + separator + "server.pem", folder + separator + "server.key"};
}

TestHttpServer::TestHttpServer(const Options& options) : tls_(options.tls != nullptr) {
  // The script gets host paths, while Start and ReadFile open the same files by their native
  // paths.
  std::vector<std::string> args = {LMU_TEST_SERVER_SCRIPT, "--port-file", HostPath(state_.Path("port")),
                                   "--log", HostPath(state_.Path("requests.log"))};
  if (!options.root.empty()) args.insert(args.end(), {"--root", HostPath(options.root)});
  if (tls_) args.insert(args.end(), {"--cert", HostPath(options.tls->certFile), "--key", HostPath(options.tls->keyFile)});
  if (options.keepAlive) args.push_back("--keep-alive");
  // The server has to be up first: the proxy's --target needs its port.
  port_ = server_.Start(args, state_.Path("port"));
  if (!options.proxy) return;
  std::vector<std::string> proxyArgs = {LMU_DELAY_PROXY_SCRIPT, "--port-file", HostPath(state_.Path("proxy-port")),
                                        "--target", std::to_string(port_), "--log", HostPath(state_.Path("proxy.log")),
                                        "--delay-ms", std::to_string(options.proxy->delayMs)};
  if (options.proxy->resetAfter > 0)
    proxyArgs.insert(proxyArgs.end(), {"--reset-after", std::to_string(options.proxy->resetAfter)});
  port_ = proxy_.Start(proxyArgs, state_.Path("proxy-port"));
}

// Members are destroyed in reverse order, so both processes are stopped before state_ removes the
// folder they log to.
TestHttpServer::~TestHttpServer() = default;

std::string TestHttpServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TestHttpServer::RequestLog() const {
  return ReadFile(state_.Path("requests.log")).value_or("");
}

int TestHttpServer::ProxyConnections() const {
  std::string log = ReadFile(state_.Path("proxy.log")).value_or("");
  // One log line counts as one connection; a missing log gives 0.
  return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

}  // namespace testsupport
