// Reads the update manifest line by line, as the text stream of the original
// platform did: LF ends a line, CR LF counts as LF, code page 936 decoded per
// line. A line of 260 characters or more is cut to 259 and ends the reading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/path_limit.h"

class ManifestLineReader {
 public:
  static constexpr std::size_t kMaxLine = platform::kMaxPathLength;

  explicit ManifestLineReader(platform::File& file) : file_(&file) {}
  // Lines of bytes read before.
  explicit ManifestLineReader(std::string_view bytes) : buffer_(bytes), eof_(true) {}

  // True once the file is read to its end, a read failed, or a line was cut.
  bool AtEnd();
  // The next line without its line end, cut at a NUL as the C strings of the
  // parser were; the empty text once the reading has ended.
  std::wstring Next();

 private:
  bool Fill();

  platform::File* file_ = nullptr;
  std::string buffer_;
  std::size_t at_ = 0;
  bool eof_ = false;
  bool ended_ = false;
};
