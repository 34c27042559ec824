// The command line of lmpublish.
#pragma once

#include <cstdint>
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
  std::vector<std::wstring> deltaFrom;           // earlier build folders
  std::optional<std::wstring> secretKeyFile;     // --sign
  std::optional<std::wstring> keysFile;          // --keys: the key statement put in as Update.keys
  std::optional<std::uint64_t> serial;           // default: the current Unix time
  std::optional<std::uint32_t> expiresDays;      // default: kDefaultExpiryDays
  std::optional<unsigned> rollout;               // percent of installations; default: all
  bool quiet = false;
  bool help = false;
};

inline constexpr std::uint32_t kDefaultExpiryDays = 30;
inline constexpr std::int64_t kSecondsPerDay = 86400;
inline constexpr std::uint32_t kMaxExpiryDays = 36500;

struct ParsedOptions {
  PublishOptions options;
  std::string error;  // a usage error when not empty
};

// `args` without the program name.
ParsedOptions ParsePublishOptions(const std::vector<std::string>& args);

// lmpublish resign RELEASE --sign KEY [--keys KEYS_FILE] [--serial N] [--expires DAYS]: the
// release folder in `outFolder`, the rest in the signing options.
ParsedOptions ParseResignOptions(const std::vector<std::string>& args);

// lmpublish rollout RELEASE PERCENT --sign KEY [--serial N] [--expires DAYS]:
// as resign, the share (0 to 100) in `rollout`.
ParsedOptions ParseRolloutOptions(const std::vector<std::string>& args);

std::string PublishUsage();
