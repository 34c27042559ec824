// Copied under the names tests look for: a process that sleeps until it is
// ended. Given a path, it first creates that file, so that a test knows it runs.
#include <windows.h>

int main(int argc, char** argv) {
  if (argc > 1) {
    HANDLE marker = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(marker);
  }
  Sleep(60000);
  return 0;
}
