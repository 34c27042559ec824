// A package's bytes checked as they arrive against the size and SHA-256 the
// signed release list gives, so that it is never read a second time (only
// the part kept from a broken transfer is read again when one resumes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/sha256.h"
#include "net/download_observer.h"
#include "release/release_signature.h"

class PackageCheck : public DownloadObserver {
 public:
  // `targetPath`: where the download writes, for the bytes a resume keeps.
  PackageCheck(const SignedFile& expected, std::wstring targetPath)
      : expected_(expected), targetPath_(std::move(targetPath)) {}

  void OnBegin(std::uint64_t keptBytes) override;
  void OnData(const char* data, std::size_t size) override;
  // Every listed byte came, and nothing else, with the listed digest.
  bool Accepts() override;

 private:
  const SignedFile& expected_;
  std::wstring targetPath_;
  crypto::Sha256 hash_;
  std::uint64_t received_ = 0;
  bool unreadable_ = false;
};
