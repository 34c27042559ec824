// Turns the updater's log on for the life of the object and collects the
// messages it writes (without their "[]:[id] --- " prefix).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::wstring> Messages() const;

 private:
  std::FILE* file_;
};

}  // namespace testsupport
