// A release as an update server publishes it: one package per file, side by
// side, and the manifest Update.ini that lists them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crypto/ed25519.h"
#include "release/release_signature.h"

#include "test_support.h"

namespace testsupport {

class TestRelease {
 public:
  // Packages and the manifest go to `folder`.
  explicit TestRelease(std::string folder) : folder_(std::move(folder)) {}

  // Publishes `content` as the file `target` ("sub/name.dll") of the installation.
  void AddFile(const std::string& target, const std::string& content, const std::string& action = "",
               bool executable = false);
  // Replaces the package of `name` with one holding other bytes than announced.
  void Repack(const std::string& name, const std::string& content);
  // Writes Update.ini (CR LF) into the folder.
  void Publish() const;
  // Publishes, and writes Update.sig listing the manifest, every package in
  // the folder and every added file's content, signed with `key`.
  void PublishSigned(const crypto::Ed25519SecretKey& key, std::uint64_t serial, unsigned rollout = kFullRollout) const;
  const std::string& manifest() const { return manifest_; }

 private:
  void Pack(const std::string& name, const std::string& content, bool executable);

  std::string folder_;
  TempDir stage_;
  std::string manifest_;
  std::vector<std::pair<std::string, std::string>> contents_;  // name, content as added
};

// The CRC-32 in the manifest's form: lower-case hexadecimal, no leading zeros.
std::string CrcText(const std::string& content);

}  // namespace testsupport
