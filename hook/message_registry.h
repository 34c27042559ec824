// Message name -> callbacks in registration order; the state behind the exports.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "hook.h"

class MessageRegistry {
 public:
  std::int32_t Register(const std::string& name, HookMsgCallback callback, void* user);
  std::int32_t Unregister(const std::string& name, std::int32_t id);
  std::int32_t Run(const std::string& name, const std::string& data, void* arg);

 private:
  struct Registration {
    std::int32_t id;
    HookMsgCallback callback;
    void* user;
    // Removed while a run walks the list; erased once the last run of the name ends.
    bool removed = false;
  };

  struct Registrations {
    std::list<Registration> entries;
    // Runs of this name in progress (a callback may run its own name again).
    int activeRuns = 0;
  };

  static std::int32_t LiveCount(const Registrations& list);
  static void Remove(Registrations& list, std::list<Registration>::iterator entry);

  // Names stay once added, so a reference into the map outlives any callback.
  std::map<std::string, Registrations> messages_;
};
