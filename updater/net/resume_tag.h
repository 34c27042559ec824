// The version of a partial download (its ETag or Last-Modified), kept in a
// small file beside it so that a later run can resume it safely.
#pragma once

#include <string>

// Empty when there is none or it cannot be read.
std::string ReadResumeTag(const std::wstring& path);
// A tag that cannot be written only costs the resume of a later run.
void WriteResumeTag(const std::wstring& path, const std::string& version);
