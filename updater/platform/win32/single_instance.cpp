#include "platform/single_instance.h"

#include <windows.h>

namespace platform {

InstanceLock AcquireSingleInstance(const std::wstring& name) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!mutex) return GetLastError() == ERROR_ACCESS_DENIED ? InstanceLock::AlreadyExists : InstanceLock::Failed;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return InstanceLock::AlreadyExists;
  }
  // The handle stays open, and the name taken, until the process ends.
  return InstanceLock::Acquired;
}

}  // namespace platform
