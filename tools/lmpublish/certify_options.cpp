/*
 * Parses the arguments in one pass, stopping at the first problem, and checks only at the end that
 * the required ones were present. The loop pairs each option with the argument after it, and
 * TakeValue converts and stores that value. Errors come back as text, with an empty string meaning
 * success.
 */
#include "certify_options.h"

#include "platform/text_convert.h"
#include "publish_options.h"
#include "release/signed_text.h"

namespace {

// A problem with the value of `arg`, or empty.
std::string TakeValue(const std::string& arg, const std::string& value, CertifyOptions& o, bool& versionGiven) {
  // Tests whether the optional holds a value, not the value itself, so a first --serial-floor of 0
  // still makes a second one an error.
  const auto once = [](auto& slot, auto parsed) {
    if (slot) return std::string("given twice");
    slot = parsed;
    return std::string();
  };
  if (arg == "--key") {
    o.keys.push_back(value);
    return "";
  }
  if (arg == "--previous-root") return once(o.previousRootKeyFile, platform::Utf8ToWide(value));
  if (arg == "--chain") return once(o.chainFile, platform::Utf8ToWide(value));
  if (arg == "--out") {
    // Empty can stand for "not given" because the caller refuses empty values.
    if (!o.outFile.empty()) return "given twice";
    o.outFile = platform::Utf8ToWide(value);
    return "";
  }
  // The options left from here on all take a number.
  std::uint64_t number = 0;
  if (!ReadDecimal(value, number)) return "not a whole number";
  if (arg == "--version") {
    if (versionGiven) return "given twice";
    versionGiven = true;
    o.version = number;
    return number > 0 ? "" : "versions start at 1";
  }
  if (arg == "--serial-floor") return once(o.serialFloor, number);
  // Only --expires gets this far. The range is checked before the cast, so a huge number is
  // refused rather than cut to 32 bits.
  if (number == 0 || number > kMaxExpiryDays) return "not a number of days from 1 to " + std::to_string(kMaxExpiryDays);
  return once(o.expiresDays, static_cast<std::uint32_t>(number));
}

}  // namespace

ParsedCertifyOptions ParseCertifyOptions(const std::vector<std::string>& args) {
  ParsedCertifyOptions parsed;
  CertifyOptions& o = parsed.options;
  std::vector<std::string> positional;
  bool versionGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as positional.
    if (arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    // TakeValue relies on this list: a name added here without its own branch there would be read
    // as --expires.
    if (arg != "--key" && arg != "--version" && arg != "--expires" && arg != "--serial-floor" &&
        arg != "--previous-root" && arg != "--chain" && arg != "--out") {
      parsed.error = "unknown option " + arg;
      return parsed;
    }
    if (i + 1 == args.size()) {
      parsed.error = arg + " needs a value";
      return parsed;
    }
    // The next argument is the value even if it starts with a dash.
    const std::string& value = args[++i];
    const std::string problem = value.empty() ? "an empty value" : TakeValue(arg, value, o, versionGiven);
    if (!problem.empty()) {
      // "--version 0" yields "--version 0: versions start at 1".
      parsed.error = arg + " " + value + ": " + problem;
      return parsed;
    }
  }
  if (positional.size() != 1 || o.keys.empty() || !versionGiven || o.outFile.empty()) {
    parsed.error = "expected certify ROOT_SECRET_KEY_FILE --key SIGNING_PUBLIC_KEY --version N --out KEYS_FILE";
    return parsed;
  }
  o.rootKeyFile = platform::Utf8ToWide(positional[0]);
  return parsed;
}
