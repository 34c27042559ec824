// The command line of lmpublish.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ActionRequest {
  std::wstring file;    // relative to the build folder, or a bare name
  std::wstring action;  // the manifest's action text
};

struct PublishOptions {
  std::wstring buildFolder;
  std::wstring outFolder;
  std::vector<ActionRequest> runs;
  std::vector<ActionRequest> registers;
  std::vector<std::wstring> system32;
  std::vector<std::wstring> excludes;
  std::optional<std::wstring> previousManifest;  // --only-changed
  bool quiet = false;
  bool help = false;
};

struct ParsedOptions {
  PublishOptions options;
  std::string error;  // a usage error when not empty
};

// `args` without the program name.
ParsedOptions ParsePublishOptions(const std::vector<std::string>& args);

std::string PublishUsage();
