#include "test_http_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(5);

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

// Waits for the process within `limit`; kills it when it takes longer.
// The exit status, or -1 when it had to be killed.
int Reap(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a helper that writes its port to `portFile`; its process id and port.
std::pair<pid_t, int> StartListener(const std::vector<std::string>& args, const std::string& portFile) {
  pid_t pid = Spawn(args);
  auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (true) {
    if (auto text = ReadFile(portFile); text && !text->empty()) return {pid, std::stoi(*text)};
    int status;
    bool ended = waitpid(pid, &status, WNOHANG) == pid;
    if (ended || std::chrono::steady_clock::now() > end) {
      if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      throw std::runtime_error("cannot start " + args[1]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string Pattern(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

TestCertificates MakeTestCertificates(const std::string& folder) {
  pid_t pid = Spawn({"python3", LMU_TEST_SERVER_SCRIPT, "--make-certs", folder});
  if (Reap(pid, std::chrono::seconds(60)) != 0) throw std::runtime_error("openssl failed");
  return {folder + "/ca.pem", folder + "/server.pem", folder + "/server.key"};
}

TestHttpServer::TestHttpServer(const Options& options) : tls_(options.tls != nullptr) {
  std::string portFile = state_.Path("port");
  std::vector<std::string> args = {"python3", LMU_TEST_SERVER_SCRIPT, "--port-file", portFile,
                                   "--log", state_.Path("requests.log")};
  if (!options.root.empty()) args.insert(args.end(), {"--root", options.root});
  if (tls_) args.insert(args.end(), {"--cert", options.tls->certFile, "--key", options.tls->keyFile});
  if (options.keepAlive) args.push_back("--keep-alive");
  std::tie(pid_, port_) = StartListener(args, portFile);
  if (!options.proxy) return;
  std::vector<std::string> proxyArgs = {"python3", LMU_DELAY_PROXY_SCRIPT, "--port-file", state_.Path("proxy-port"),
                                        "--target", std::to_string(port_), "--log", state_.Path("proxy.log"),
                                        "--delay-ms", std::to_string(options.proxy->delayMs)};
  if (options.proxy->resetAfter > 0)
    proxyArgs.insert(proxyArgs.end(), {"--reset-after", std::to_string(options.proxy->resetAfter)});
  try {
    std::tie(proxyPid_, port_) = StartListener(proxyArgs, state_.Path("proxy-port"));
  } catch (...) {
    kill(pid_, SIGTERM);
    Reap(pid_, kStopLimit);
    throw;
  }
}

TestHttpServer::~TestHttpServer() {
  for (pid_t pid : {proxyPid_, pid_}) {
    if (pid < 0) continue;
    kill(pid, SIGTERM);
    Reap(pid, kStopLimit);
  }
}

std::string TestHttpServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TestHttpServer::RequestLog() const {
  return ReadFile(state_.Path("requests.log")).value_or("");
}

int TestHttpServer::ProxyConnections() const {
  std::string log = ReadFile(state_.Path("proxy.log")).value_or("");
  return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

}  // namespace testsupport
