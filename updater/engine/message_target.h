// Where the worker's progress messages go: the window in windowed mode,
// nowhere (a null target) in the silent modes.
#pragma once

#include <cstdint>

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // Returns once the receiver has handled the message; wParam is always 0.
  virtual void Send(unsigned message, std::intptr_t lParam) = 0;
};

inline void SendUpdateMessage(MessageTarget* target, unsigned message, std::intptr_t lParam = 0) {
  if (target) target->Send(message, lParam);
}
