#include "net/resume_tag.h"

#include <string_view>

#include "net/decimal_number.h"
#include "platform/file.h"

namespace {

// Validators are short; anything longer is not one of ours.
constexpr std::size_t kMaxTag = 1024;

// Three lines: the version, the length ("-" when unknown), the flushed bytes.
// A torn tag (a power cut while it was written) lacks the last line end.
std::optional<ResumeTag> Parse(std::string_view text) {
  std::size_t first = text.find('\n');
  std::size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  if (second == std::string_view::npos || text.size() < 2 || text.back() != '\n') return std::nullopt;
  ResumeTag tag;
  tag.version = text.substr(0, first);
  std::string_view length = text.substr(first + 1, second - first - 1);
  std::optional<std::uint64_t> flushed = DecimalNumber(text.substr(second + 1, text.size() - second - 2));
  if (tag.version.empty() || !flushed) return std::nullopt;
  if (length != "-") {
    tag.length = DecimalNumber(length);
    if (!tag.length || *flushed > *tag.length) return std::nullopt;
  }
  tag.flushed = *flushed;
  return tag;
}

}  // namespace

std::optional<ResumeTag> ReadResumeTag(const std::wstring& path) {
  platform::File file = platform::File::Open(path, platform::File::Mode::Read);
  if (!file.IsOpen()) return std::nullopt;
  std::string text(kMaxTag + 1, '\0');
  long long got = file.Read(text.data(), text.size());
  if (got <= 0 || static_cast<std::size_t>(got) > kMaxTag) return std::nullopt;
  text.resize(static_cast<std::size_t>(got));
  return Parse(text);
}

void WriteResumeTag(const std::wstring& path, const ResumeTag& tag) {
  std::string text = tag.version + "\n" + (tag.length ? std::to_string(*tag.length) : "-") + "\n" +
                     std::to_string(tag.flushed) + "\n";
  platform::File file = platform::File::Open(path, platform::File::Mode::CreateTruncate);
  if (file.IsOpen()) file.Write(text.data(), text.size());
}
