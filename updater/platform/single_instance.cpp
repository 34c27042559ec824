#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/text_convert.h"

namespace platform {

std::wstring SingleInstanceLockPath(const std::wstring& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder;
  std::string file = WideToUtf8(name) + ".lock";
  if (runtime && runtime[0] == '/') {
    folder = runtime;
  } else {
    // /tmp is shared by all users: the user id keeps their locks apart.
    folder = "/tmp";
    file = WideToUtf8(name) + "-" + std::to_string(getuid()) + ".lock";
  }
  return Utf8ToWide(folder + "/" + file);
}

InstanceLock AcquireSingleInstance(const std::wstring& name) {
  std::string path = WideToUtf8(SingleInstanceLockPath(name));
  // O_NOFOLLOW: a link planted in /tmp must not redirect the lock file.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceLock::Failed;
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? InstanceLock::AlreadyExists : InstanceLock::Failed;
  }
  // The descriptor stays open, and the lock held, until the process ends.
  return InstanceLock::Acquired;
}

}  // namespace platform
