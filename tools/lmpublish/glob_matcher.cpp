/*
 * Matches a relative path against a glob pattern. A pattern without a slash is held against the
 * last name alone; otherwise both are split at slashes and compared name by name.
 */
#include "glob_matcher.h"

#include <vector>

namespace {

std::vector<std::wstring_view> Split(std::wstring_view text) {
  std::vector<std::wstring_view> parts;
  while (true) {
    const std::size_t slash = text.find(L'/');
    parts.push_back(text.substr(0, slash));
    // Empty text still gives one empty part, and so does a doubled or trailing slash.
    if (slash == std::wstring_view::npos) return parts;
    text.remove_prefix(slash + 1);
  }
}

// One name against one pattern name: "*" any run of characters, "?" one.
bool NameMatches(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::wstring_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::wstring_view::npos) {
      // On a mismatch the latest star takes one more character. "*ab" on "aab" fails at the second
      // "a", then retries from there and matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

bool PartsMatch(const std::vector<std::wstring_view>& pattern, std::size_t p,
                const std::vector<std::wstring_view>& path, std::size_t n) {
  if (p == pattern.size()) return n == path.size();
  if (pattern[p] == L"**") {
    for (std::size_t skip = n; skip <= path.size(); ++skip)
      if (PartsMatch(pattern, p + 1, path, skip)) return true;
    return false;
  }
  return n < path.size() && NameMatches(pattern[p], path[n]) && PartsMatch(pattern, p + 1, path, n + 1);
}

}  // namespace

bool GlobMatches(std::wstring_view pattern, std::wstring_view path) {
  // Thus "*.txt" matches "docs/a.txt" at any depth.
  if (pattern.find(L'/') == std::wstring_view::npos) {
    const std::size_t slash = path.rfind(L'/');
    return NameMatches(pattern, slash == std::wstring_view::npos ? path : path.substr(slash + 1));
  }
  return PartsMatch(Split(pattern), 0, Split(path), 0);
}
