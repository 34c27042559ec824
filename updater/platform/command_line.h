// Splits a parameter text into arguments by the Windows command-line rules,
// so that manifests written for that platform mean the same here; and joins
// arguments into such a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Blanks (space, tab) separate arguments outside quotes. A run of 2n
// backslashes before a quote gives n backslashes and the quote opens or closes
// quoting; 2n+1 backslashes give n backslashes and a literal quote. Other
// backslashes are literal. Inside quotes, "" gives a literal quote.
std::vector<std::wstring> SplitCommandLine(std::wstring_view text);

// `arg` in quotes, escaped so that SplitCommandLine and CommandLineToArgvW
// give it back whole: a path with blanks or a trailing backslash included.
std::wstring QuotedArgument(const std::wstring& arg);

// The parameter text that SplitCommandLine splits into exactly `args`; an
// argument is quoted only when it must be.
std::wstring JoinCommandLine(const std::vector<std::wstring>& args);

}  // namespace platform
