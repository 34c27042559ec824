// The kill points of the fault-injection test, loaded into LMUpdate with
// LD_PRELOAD: every rename, every flush (fsync, fdatasync) and every write to
// the install journal is one, counted over all threads. LMU_KILL_AT=N ends the
// process with SIGKILL on entering the N-th, before it happens;
// LMU_KILL_LOG=FILE appends "N call name" for each. Other programs the run
// starts inherit the library and are left alone.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> counted{0};
long killAt = 0;
const char* logPath = nullptr;
bool active = false;
thread_local bool inside = false;

__attribute__((constructor)) void Start() {
  active = std::strcmp(program_invocation_short_name, "LMUpdate") == 0;
  if (const char* at = std::getenv("LMU_KILL_AT")) killAt = std::atol(at);
  logPath = std::getenv("LMU_KILL_LOG");
}

template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Point(const char* call, const char* name) {
  if (!active || inside) return;
  inside = true;
  const int saved = errno;
  const long number = ++counted;
  if (logPath) {
    const int log = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log >= 0) {
      dprintf(log, "%ld %s %s\n", number, call, name);
      close(log);
    }
  }
  if (number == killAt) kill(getpid(), SIGKILL);
  errno = saved;
  inside = false;
}

// The path behind a descriptor, for the log and to tell the journal's writes.
const char* PathOf(int fd, char (&path)[4096]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  path[length < 0 ? 0 : length] = '\0';
  return path;
}

bool IsJournal(const char* path) {
  const char* name = std::strrchr(path, '/');
  return name && (std::strcmp(name, "/install.journal") == 0 || std::strcmp(name, "/install.journal.part") == 0);
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
  Point("rename", to);
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  Point("rename", to);
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  Point("rename", to);
  return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromFolder, from, toFolder, to, flags);
}

int fsync(int fd) {
  char path[4096];
  if (active && !inside) Point("fsync", PathOf(fd, path));
  return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  char path[4096];
  if (active && !inside) Point("fsync", PathOf(fd, path));
  return Next<int (*)(int)>("fdatasync")(fd);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  char path[4096];
  if (active && !inside && IsJournal(PathOf(fd, path))) Point("journal", path);
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
}

}  // extern "C"
