#include "message_registry.h"

#include <algorithm>

// A run walks the live list: registrations appended during it are called by it,
// one removed (by a callback or by throwing) before the walk reaches it is not,
// and those already called are unaffected. Nested runs of a name see the same
// removals. Removed nodes stay linked until no run of the name is in progress,
// so no walk ever steps from a freed node.

std::int32_t MessageRegistry::Register(const std::string& name, HookMsgCallback callback,
                                       void* user) {
  if (name.empty() || callback == nullptr) return -1;
  Registrations& list = messages_[name];
  const std::int32_t id = LiveCount(list) + 1;
  list.entries.push_back(Registration{id, callback, user});
  return id;
}

std::int32_t MessageRegistry::Unregister(const std::string& name, std::int32_t id) {
  if (name.empty()) return -1;
  const auto found = messages_.find(name);
  if (found == messages_.end()) return -1;
  Registrations& list = found->second;
  const auto entry = std::find_if(list.entries.begin(), list.entries.end(),
                                  [id](const Registration& r) { return !r.removed && r.id == id; });
  if (entry != list.entries.end()) Remove(list, entry);
  return 0;
}

std::int32_t MessageRegistry::Run(const std::string& name, const std::string& data, void* arg) {
  if (name.empty()) return -1;
  const auto found = messages_.find(name);
  if (found == messages_.end()) return -1;
  Registrations& list = found->second;
  ++list.activeRuns;
  for (auto entry = list.entries.begin(); entry != list.entries.end(); ++entry) {
    if (entry->removed) continue;
    try {
      entry->callback(entry->user, name, data, arg);
    } catch (...) {
      // A failing callback loses its registration; the caller never sees it.
      Remove(list, entry);
    }
  }
  if (--list.activeRuns == 0) {
    list.entries.remove_if([](const Registration& r) { return r.removed; });
  }
  return 0;
}

std::int32_t MessageRegistry::LiveCount(const Registrations& list) {
  return static_cast<std::int32_t>(std::count_if(
      list.entries.begin(), list.entries.end(), [](const Registration& r) { return !r.removed; }));
}

void MessageRegistry::Remove(Registrations& list, std::list<Registration>::iterator entry) {
  if (list.activeRuns > 0) {
    entry->removed = true;
  } else {
    list.entries.erase(entry);
  }
}
