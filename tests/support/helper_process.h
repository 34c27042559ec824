// Python helpers of the tests (the scripted server, the proxy, the
// certificates), run on the host, each within bounded time.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// A path as the host's programs see it: the same path on POSIX, the Unix
// path of a Windows path under Wine.
std::string HostPath(const std::string& path);

// Runs `python3 args...` to its end within `limit`; its exit status, -1 when
// it had to be ended.
int RunHelper(const std::vector<std::string>& args, std::chrono::seconds limit);

// A helper that listens on a port until it is stopped.
class HelperProcess {
 public:
  HelperProcess() = default;
  ~HelperProcess() { Stop(); }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // Starts `python3 args...` and waits until it has written its port to
  // `portFile`; throws when that does not happen within a limit.
  int Start(const std::vector<std::string>& args, const std::string& portFile);
  // Ends it and waits for its end, within a limit.
  void Stop();

 private:
  int pid_ = -1;           // POSIX
  std::string stopFile_;   // Windows: Wine cannot end a Unix process; a file tells it to end
  std::string statusFile_;
};

}  // namespace testsupport
