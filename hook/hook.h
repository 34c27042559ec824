// The three exports of libhook: a process-wide registry of callbacks under
// message names. Calls must not overlap; callers keep to one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#define HOOK_EXPORT __declspec(dllexport)
#else
#define HOOK_EXPORT __attribute__((visibility("default")))
#endif

// Called with the registering caller's `user`, private copies of the name and
// payload, and the run's `arg`. The result is not read.
using HookMsgCallback = std::int32_t (*)(void* user, std::string name, std::string data, void* arg);

// The new registration's id (live registrations of `name` + 1), or -1 for an
// empty name or a null callback.
HOOK_EXPORT std::int32_t hook_RegMsgCall(std::string name, HookMsgCallback callback, void* user);

// Removes the oldest registration of `name` with `id`: 0, or -1 for an empty or
// unknown name.
HOOK_EXPORT std::int32_t hook_UnRegMsg(std::string name, std::int32_t id);

// Calls every registration of `name` in registration order: 0, or -1 for an
// empty or unknown name.
HOOK_EXPORT std::int32_t hook_RunHookMsg(std::string name, std::string data, void* arg);
