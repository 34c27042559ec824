// The command line of lmpublish certify.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CertifyOptions {
  std::wstring rootKeyFile;
  std::vector<std::string> keys;  // each the Base64 line or a file holding it
  std::uint64_t version = 0;
  std::optional<std::uint32_t> expiresDays;  // default: kDefaultStatementDays
  std::optional<std::uint64_t> serialFloor;
  std::optional<std::wstring> previousRootKeyFile;
  std::optional<std::wstring> chainFile;
  std::wstring outFile;
};

inline constexpr std::uint32_t kDefaultStatementDays = 365;

struct ParsedCertifyOptions {
  CertifyOptions options;
  std::string error;  // a usage error when not empty
};

// `args` after "certify".
ParsedCertifyOptions ParseCertifyOptions(const std::vector<std::string>& args);
