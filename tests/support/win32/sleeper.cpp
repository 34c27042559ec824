// Copied under the names tests look for: a process that sleeps until it is
// ended. Given a path, it first creates that file, so that a test knows it runs.
#include <windows.h>

int main(int argc, char** argv) {
  // Given a module too, it maps it first, as a helper that loaded a DLL holds it.
  if (argc > 2 && !LoadLibraryExA(argv[2], nullptr, DONT_RESOLVE_DLL_REFERENCES)) return 2;
  if (argc > 1) {
    HANDLE marker = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(marker);
  }
  Sleep(60000);
  return 0;
}
