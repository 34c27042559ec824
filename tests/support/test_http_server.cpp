#include "test_http_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace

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
  pid_ = Spawn(args);
  auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (true) {
    if (auto text = ReadFile(portFile); text && !text->empty()) {
      port_ = std::stoi(*text);
      return;
    }
    int status;
    bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
    if (ended || std::chrono::steady_clock::now() > end) {
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      throw std::runtime_error("test server did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TestHttpServer::~TestHttpServer() {
  kill(pid_, SIGTERM);
  Reap(pid_, kStopLimit);
}

std::string TestHttpServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TestHttpServer::RequestLog() const {
  return ReadFile(state_.Path("requests.log")).value_or("");
}

}  // namespace testsupport
