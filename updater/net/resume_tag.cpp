#include "net/resume_tag.h"

#include "platform/file.h"

namespace {

// Validators are short; anything longer is not one of ours.
constexpr std::size_t kMaxTag = 1024;

}  // namespace

std::string ReadResumeTag(const std::wstring& path) {
  platform::File file = platform::File::Open(path, platform::File::Mode::Read);
  if (!file.IsOpen()) return {};
  std::string tag(kMaxTag + 1, '\0');
  long long got = file.Read(tag.data(), tag.size());
  if (got <= 0 || static_cast<std::size_t>(got) > kMaxTag) return {};
  tag.resize(static_cast<std::size_t>(got));
  return tag;
}

void WriteResumeTag(const std::wstring& path, const std::string& version) {
  platform::File file = platform::File::Open(path, platform::File::Mode::CreateTruncate);
  if (file.IsOpen()) file.Write(version.data(), version.size());
}
