// Copied under the names tests look for: a process that sleeps until it is ended.
#include <windows.h>

int main() {
  Sleep(60000);
  return 0;
}
