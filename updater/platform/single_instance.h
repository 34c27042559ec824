// Stands for a named, process-wide mutex: the first holder keeps it until it ends.
#pragma once

#include <string>

namespace platform {

enum class InstanceLock { Acquired, AlreadyExists, Failed };

// Holds the lock named `name` for the rest of the process's life.
InstanceLock AcquireSingleInstance(const std::wstring& name);

#ifndef _WIN32
// Where the lock file for `name` lives (a named mutex on Windows).
std::wstring SingleInstanceLockPath(const std::wstring& name);
#endif

}  // namespace platform
