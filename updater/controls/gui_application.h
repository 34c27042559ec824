// The windowing platform of a process that shows windows. Made only by a run
// with a window, so the silent runs need no display.
#pragma once

#include <memory>

class GuiApplication {
 public:
  // `argc` and `argv` must outlive the object.
  GuiApplication(int& argc, char** argv);
  GuiApplication(const GuiApplication&) = delete;
  GuiApplication& operator=(const GuiApplication&) = delete;
  ~GuiApplication();

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
};
