/*
 * Builds a release in memory and on disk together: adding a file packs it into the folder at once,
 * while its manifest entry and content are kept until publishing. Signing first writes the
 * manifest, then hashes the packages as they lie on disk at that moment. A package replaced before
 * signing is therefore covered by the signature, one replaced afterwards is not.
 */
#include "test_release.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "archive/cnk_zip.h"
#include "engine/crc_ex.h"
#include "release/release_signature.h"

namespace testsupport {

// A CRC of 0x0000abcd gives "abcd"; eight digits and the terminator fit the buffer.
std::string CrcText(const std::string& content) {
  char text[16];
  std::snprintf(text, sizeof text, "%x",
                CRC_Ex().Compute(content.data(), static_cast<std::uint32_t>(content.size())));
  return text;
}

void TestRelease::Pack(const std::string& name, const std::string& content, bool executable) {
  std::string staged = stage_.Path(name);
  WriteFile(staged, content);
  // The mode is set on the staged copy before Compress reads it.
  if (executable) chmod(staged.c_str(), 0755);
  CCNKZip* zip = CreateZipObject();
  int packed = zip->Compress(W(folder_ + "/" + name + ".acm").c_str(), W(staged).c_str());
  ReleaseZipObject(zip);
  if (packed != 1) throw std::runtime_error("cannot pack " + name);
}

void TestRelease::AddFile(const std::string& target, const std::string& content, const std::string& action,
                          bool executable) {
  // "sub/name.dll" gives "name.dll"; without a slash rfind returns npos, and npos + 1 wraps to 0,
  // keeping the whole target. Targets in different folders with the same last name share one
  // package path.
  std::string name = target.substr(target.rfind('/') + 1);
  Pack(name, content, executable);
  contents_.emplace_back(name, content);
  std::string windowsTarget = target;
  for (char& c : windowsTarget)
    if (c == '/') c = '\\';
  manifest_ += "task\r\nsrc=" + name + "\r\nurl=@downloadroot@/" + name + "\r\ntargetpath=@appdir@\\" +
               windowsTarget + "\r\nlength=" + std::to_string(content.size()) + "\r\nzipsize=1\r\ncrc=" +
               CrcText(content) + "\r\n" + (action.empty() ? "" : "action=" + action + "\r\n") + "taskend\r\n";
}

// The manifest entry and the recorded content stay as added, so length, crc and the signed content
// hash still describe the old bytes.
void TestRelease::Repack(const std::string& name, const std::string& content) { Pack(name, content, false); }

void TestRelease::Publish() const { WriteFile(folder_ + "/Update.ini", manifest_); }

void TestRelease::PublishSigned(const crypto::Ed25519SecretKey& key, std::uint64_t serial, unsigned rollout) const {
  Publish();
  ReleaseList list;
  list.serial = serial;
  list.rollout = rollout;
  // Seconds since the epoch, one hour ahead.
  list.expires = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count() + 3600;
  list.files.push_back({kManifestName, manifest_.size(), crypto::Sha256Of(manifest_)});
  for (const auto& [name, content] : contents_) {
    // A package that cannot be read is listed as zero bytes.
    const std::string package = ReadFile(folder_ + "/" + name + ".acm").value_or("");
    list.files.push_back({name + ".acm", package.size(), crypto::Sha256Of(package)});
    list.contents.push_back({name, content.size(), crypto::Sha256Of(content)});
  }
  WriteFile(folder_ + "/" + kReleaseSignatureName, SignedReleaseText(list, key).value());
}

}  // namespace testsupport
