/*
 * Cuts a byte buffer, refilled from a file or given whole, into decoded lines. Next searches for a
 * line feed and calls Fill until one turns up, the line is surely too long or the bytes run out.
 * AtEnd reads ahead, so a final line feed adds no empty line.
 */
#include "engine/manifest_line_reader.h"

#include "platform/text_convert.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A code page 936 character takes at most two bytes, so this many bytes
// without a line feed always decode to more than kMaxLine characters.
constexpr std::size_t kLongLineBytes = 2 * ManifestLineReader::kMaxLine + 2;

}  // namespace

bool ManifestLineReader::Fill() {
  // A reader over given bytes starts with eof_ set, so its null file_ is not touched.
  if (eof_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  std::size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  long long got = file_->Read(buffer_.data() + old, kChunk);
  buffer_.resize(old + static_cast<std::size_t>(got > 0 ? got : 0));
  if (got <= 0) eof_ = true;
  return got > 0;
}

bool ManifestLineReader::AtEnd() {
  if (!ended_ && at_ == buffer_.size() && !Fill()) ended_ = true;
  return ended_;
}

std::wstring ManifestLineReader::Next() {
  if (AtEnd()) return {};
  std::size_t lineFeed;
  while (true) {
    lineFeed = buffer_.find('\n', at_);
    if (lineFeed != std::string::npos || buffer_.size() - at_ >= kLongLineBytes || !Fill()) break;
  }
  std::size_t end = lineFeed != std::string::npos ? lineFeed : buffer_.size();
  end = std::min(end, at_ + kLongLineBytes);
  std::size_t next = end == lineFeed ? end + 1 : end;
  // The CR goes only when a line feed was found, not at the end of the file or at a cut.
  if (end == lineFeed && end > at_ && buffer_[end - 1] == '\r') --end;
  std::wstring line = platform::Cp936ToWide(std::string_view(buffer_).substr(at_, end - at_));
  at_ = next;
  if (line.size() > kMaxLine) {
    line.resize(kMaxLine);
    ended_ = true;
  }
  if (std::size_t nul = line.find(L'\0'); nul != std::wstring::npos) line.resize(nul);
  return line;
}
