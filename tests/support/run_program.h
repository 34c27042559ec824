// Runs an outside program for a test with an argument vector (never a shell)
// and collects what it writes.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int exitCode = -1;  // -1 when the program could not start or did not exit normally
  std::string output;
  std::string error;
};

// argv[0] is looked up in PATH. Standard input is empty; `folder`, when given,
// is the program's working folder.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder = "");

}  // namespace testsupport
