// Makes a delta from an old and a new file (publishing side only).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace delta {

// Nothing when the files are too large for the suffix sort or a delta.
std::optional<std::vector<unsigned char>> MakeDelta(std::span<const unsigned char> oldFile,
                                                    std::span<const unsigned char> newFile);

// The same on files; false when one cannot be read or the delta not written.
bool MakeDeltaFile(const std::wstring& oldPath, const std::wstring& newPath, const std::wstring& deltaPath);

}  // namespace delta
