/*
 * Splits a parameter text into arguments in one pass and joins arguments into such a text. The
 * splitter carries two flags from character to character: inside an argument, and inside quotes.
 * Joining sends arguments that would not survive bare through the quoting function, whose escaping
 * mirrors the splitter's backslash rules, so neither side can change alone.
 */
#include "platform/command_line.h"

namespace platform {

std::vector<std::wstring> SplitCommandLine(std::wstring_view text) {
  std::vector<std::wstring> args;
  std::wstring current;
  bool inArgument = false;
  bool quoted = false;
  size_t i = 0;
  while (i < text.size()) {
    wchar_t c = text[i];
    if (!quoted && (c == L' ' || c == L'\t')) {
      if (inArgument) args.push_back(std::move(current)), current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    // Set before the character is examined, so that a bare pair of quotes still yields an empty
    // argument.
    inArgument = true;
    if (c == L'\\') {
      size_t run = 0;
      while (i < text.size() && text[i] == L'\\') ++run, ++i;
      if (i < text.size() && text[i] == L'"') {
        current.append(run / 2, L'\\');
        // After an even run the quote is left for the next round, where it toggles quoting.
        if (run % 2 == 1) {
          current.push_back(L'"');
          ++i;
        }
      } else {
        current.append(run, L'\\');
      }
      continue;
    }
    if (c == L'"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == L'"') {
        current.push_back(L'"');
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    current.push_back(c);
    ++i;
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

std::wstring QuotedArgument(const std::wstring& arg) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only where a quote follows them.
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text.push_back(c);
  }
  text.append(2 * backslashes, L'\\');
  text.push_back(L'"');
  return text;
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& args) {
  std::wstring text;
  for (const std::wstring& arg : args) {
    if (!text.empty()) text.push_back(L' ');
    const bool plain = !arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos;
    text += plain ? arg : QuotedArgument(arg);
  }
  return text;
}

}  // namespace platform
