#include "hook.h"

#include "message_registry.h"

namespace {
// Created when the library loads, freed with every registration when it unloads.
MessageRegistry registry;
}  // namespace

std::int32_t hook_RegMsgCall(std::string name, HookMsgCallback callback, void* user) {
  return registry.Register(name, callback, user);
}

std::int32_t hook_UnRegMsg(std::string name, std::int32_t id) {
  return registry.Unregister(name, id);
}

std::int32_t hook_RunHookMsg(std::string name, std::string data, void* arg) {
  return registry.Run(name, data, arg);
}
