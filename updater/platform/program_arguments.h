// The program's command-line arguments as the user typed them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's own path. Windows: from the UTF-16
// command line (the ANSI `argv` loses whatever the code page cannot write);
// elsewhere `argv` in UTF-8.
std::vector<std::wstring> ProgramArguments(int argc, char** argv);

}  // namespace platform
