// Update.delta, the list of a release's deltas beside Update.ini (which stays
// as it is, so clients that know nothing of deltas see the same release).
//
//   lmupdate-delta 1
//   OLDCRC NEWCRC SIZE NAME TARGET
//
// one line per delta, LF: the CRC-32 of the installed file it applies to and
// of the file it makes (8 lower-case hex digits each), the delta file's size
// and name beside Update.ini, and the task's targetpath as Update.ini gives it,
// in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace delta {

inline constexpr char kDeltaListName[] = "Update.delta";
inline constexpr std::size_t kMaxDeltaListSize = 4u << 20;

struct DeltaEntry {
  std::uint32_t oldCrc = 0;
  std::uint32_t newCrc = 0;
  std::uint64_t size = 0;
  std::wstring name;
  std::wstring target;
};

std::string DeltaListText(const std::vector<DeltaEntry>& entries);
// Nothing when the text is not such a list: a wrong first line, a field
// missing or malformed, a name with a folder in it, a size over 4 GiB.
std::optional<std::vector<DeltaEntry>> ReadDeltaList(const std::string& text);

// The delta file's name: the file's name, the old CRC-32 and ".delta".
std::wstring DeltaNameOf(const std::wstring& fileName, std::uint32_t oldCrc);

}  // namespace delta
