/*
 * Writes and reads the text list of deltas. The reader is strict: it takes the first line exactly,
 * then splits each further line into five fields, and one bad line refuses the whole list. Numbers
 * are accepted just in the form the writer gives them.
 */
#include "delta/delta_list.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "delta/delta_format.h"
#include "platform/text_convert.h"

namespace delta {
namespace {

constexpr std::string_view kFirstLine = "lmupdate-delta 1";

std::string Hex(std::uint32_t value) {
  // Eight digits and the terminator; the zero padding gives the fixed width that ReadHex insists
  // on.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

bool ReadHex(std::string_view field, std::uint32_t& value) {
  if (field.size() != 8) return false;
  // Checked by hand because from_chars would also take upper-case digits.
  for (char c : field)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return std::from_chars(field.data(), field.data() + field.size(), value, 16).ec == std::errc();
}

bool ReadSize(std::string_view field, std::uint64_t& value) {
  // Ten digits are enough for 4294967295, the largest size allowed, and cannot overflow 64 bits.
  // "0" is valid, "012" is not.
  if (field.empty() || field.size() > 10 || (field.size() > 1 && field[0] == '0')) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" parses as 12 and is caught
  // by the end position.
  return error == std::errc() && end == field.data() + field.size() && value <= kMaxFileSize;
}

// The next field up to a space, or the rest of the line for the last one.
std::string_view Field(std::string_view& line, bool last) {
  const std::size_t end = last ? line.size() : line.find(' ');
  // A missing space empties the line too, so the fields after this one also come out empty and
  // ReadEntry refuses the entry.
  if (end == std::string_view::npos) {
    line = {};
    return {};
  }
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(last ? end : end + 1);
  return field;
}

bool ReadEntry(std::string_view line, DeltaEntry& entry) {
  const std::string_view oldCrc = Field(line, false);
  const std::string_view newCrc = Field(line, false);
  const std::string_view size = Field(line, false);
  const std::string_view name = Field(line, false);
  const std::string_view target = Field(line, true);
  if (!ReadHex(oldCrc, entry.oldCrc) || !ReadHex(newCrc, entry.newCrc) || !ReadSize(size, entry.size)) return false;
  // The last field takes the rest of the line, so a space in it means a sixth field.
  if (name.empty() || target.empty() || target.find(' ') != std::string_view::npos) return false;
  // A name is one name beside Update.ini, never a way into another folder.
  if (name.find_first_of("/\\:") != std::string_view::npos || name == "." || name == "..") return false;
  entry.name = platform::Utf8ToWide(name);
  entry.target = platform::Utf8ToWide(target);
  return !entry.name.empty() && !entry.target.empty();
}

}  // namespace

// Names and targets must be free of spaces and line feeds, as ReadEntry splits on them; nothing is
// checked here.
std::string DeltaListText(const std::vector<DeltaEntry>& entries) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const DeltaEntry& entry : entries)
    text += Hex(entry.oldCrc) + " " + Hex(entry.newCrc) + " " + std::to_string(entry.size) + " " +
            platform::WideToUtf8(entry.name) + " " + platform::WideToUtf8(entry.target) + "\n";
  return text;
}

std::optional<std::vector<DeltaEntry>> ReadDeltaList(const std::string& text) {
  if (text.size() > kMaxDeltaListSize) return std::nullopt;
  std::string_view rest = text;
  std::vector<DeltaEntry> entries;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // The last line needs its line feed too, so a list cut off inside a line is refused.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    DeltaEntry entry;
    if (!ReadEntry(line, entry)) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  // Empty text has no first line and is no list; the first line alone is a valid list without
  // entries.
  if (first) return std::nullopt;
  return entries;
}

// For "app.exe" and 0x1a2b this gives "app.exe.00001a2b.delta", so deltas from different old files
// get different names.
std::wstring DeltaNameOf(const std::wstring& fileName, std::uint32_t oldCrc) {
  return fileName + L"." + platform::Utf8ToWide(Hex(oldCrc)) + L".delta";
}

}  // namespace delta
