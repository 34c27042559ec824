// What a partial download keeps beside it so that a later run can resume it
// safely: the version of its bytes (ETag or Last-Modified), the whole length
// when the server named one, and how many of its bytes were on the disk
// (flushed) when the tag was written. Bytes past that are never trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ResumeTag {
  std::string version;
  std::optional<std::uint64_t> length;
  std::uint64_t flushed = 0;
};

// Nothing when there is none, or it cannot be read whole.
std::optional<ResumeTag> ReadResumeTag(const std::wstring& path);
// A tag that cannot be written only costs the resume of a later run.
void WriteResumeTag(const std::wstring& path, const ResumeTag& tag);
